// Why a capture run ended, and what it saved: what the end of a run hands on to whatever
// follows it (the run log's last line, and anything made from the frames).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/ImageType.h"

enum class EndReason {
    TitleStayed,   // the title rule: the title after the next key is the one before it
    PictureStayed, // the picture rule: the next key changed no pixel
    Wrapped,       // the target came back to frame 1 and then frame 2
    FrameCap,      // the frame that reached the cap was saved
    SaveFailed,    // a frame could not be grabbed or written
    KeyFailed,     // a key could not be sent
    TargetClosed,  // the target window has gone
    Stopped,       // Start! pressed again, or the main window closed
    OutOfMemory,   // a picture check could not get its memory
};

// The reason in the words the run log uses, e.g. "title stayed".
const char* WordsOf(EndReason reason);

struct RunEnd {
    EndReason reason = EndReason::TitleStayed;
    std::string detail; // what failed: the file or the key, and the system's reason

    // The reason's words, then ": " and the detail when there is one.
    std::string Text() const;
};

// One frame the run saved: its number, its file, the target's title when it was grabbed, and
// when, in milliseconds since the run found its target; the file's format and size in pixels.
struct SavedFrame {
    std::int32_t number = 0;
    std::string fileName;
    std::string title;
    std::int64_t ms = 0;
    ImageType type = ImageType::Bmp;
    int width = 0;
    int height = 0;
};

using SavedFrames = std::vector<SavedFrame>;
