// What the command-line face writes on standard error while a run goes on, and the line that
// ends it. On a terminal one line is rewritten in place; elsewhere each frame has its own line.
#pragma once

#include <cstdint>
#include <string>

#include "capture/RunEnd.h"

// Exit statuses and the words of a run's end.
enum class EndClass {
    ByItsRule, // the title or picture stayed, it wrapped, the frame cap
    Failed,    // a save, a key, the target closed, out of memory
    Stopped,   // stopped from outside
};
EndClass ClassOf(EndReason reason);

// The text with its control characters (tabs, line breaks) shown as spaces, so that it stays on
// the one line it is written in.
std::string OneLine(const std::string& text);

// "frame 12  Page 12 - Viewer  00:07  1.7 fps": the frame's number, its title, the time since
// the run began and the frames per second so far. Control characters in the title are shown as
// spaces, so that the line stays one line.
std::string FrameProgressText(const SavedFrame& frame, std::int64_t elapsedMs, bool forTerminal);

// "end: title stayed; 12 frames; document: /tmp/page.pdf": the reason in the run log's words
// (with what failed), the frames saved, and what became of the document ("none" when none was
// asked for).
std::string EndLineText(const RunEnd& end, std::size_t frames, const std::string& document);
