// What a capture run needs from the face that drives it (the main window, the command line):
// timers and a clock, and a place to show what the run is doing.
#pragma once

#include <cstdint>
#include <string>

#include "capture/RunEnd.h"

class IRunHost {
public:
    virtual ~IRunHost() = default;

    // Timers by their number (capture/TimerIds.h); the run is handed each as it fires. Starting
    // a running timer starts it again with the new period.
    virtual void StartTimer(unsigned id, int periodMs) = 0;
    virtual void StopTimer(unsigned id) = 0;
    // Milliseconds on a clock that only goes forward, from any start.
    virtual std::int64_t NowMs() = 0;

    // What the user sees of the run: the caption ("saved: ...", in UTF-8) and the start
    // button's label.
    virtual void ShowCaption(const std::string& text) = 0;
    virtual void ShowStartLabel(const std::string& label) = 0;
    // A frame is a page of the run, on disk under the number and file name the run gave it;
    // called in the frames' order. A frame held back comes when it is taken as a page, and a
    // frame found to be the first pages come round again never does.
    virtual void FrameSaved(const SavedFrame& frame) { (void)frame; }
    // The run has ended: every frame is on disk and the log closed. Called once, before any
    // message, so that whatever follows the run (its document) starts while the message waits.
    virtual void RunEnded(const RunEnd& end, const SavedFrames& frames) = 0;
    // Something the user must know: why the run failed.
    virtual void ShowMessage(const std::string& text) = 0;
};
