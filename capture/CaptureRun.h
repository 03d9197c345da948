// One capture run: made when the target is found, it presses the first key, then grabs the
// rectangle into numbered files and sends the next key, step by step, until the target shows no
// new layer. It owns everything of the run (counter, titles, the pictures it compares, a frame
// held back, the auto pause wait, the log, the frames saved) and reads no global: its settings,
// the desktop and the face that drives it (timers, clock, what to show) are given.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "base/Types.h"
#include "capture/AutoPauseWait.h"
#include "capture/HeldFrame.h"
#include "capture/RepeatCycle.h"
#include "capture/RunEnd.h"
#include "capture/RunHost.h"
#include "capture/RunLog.h"
#include "capture/RunSettings.h"
#include "capture/StepDecision.h"
#include "desktop/Desktop.h"
#include "imaging/FramePicture.h"
#include "imaging/GrabWindowRegion.h"
#include "imaging/png/PngStream.h"

class CaptureRun {
public:
    // target: the window found; targetTitle: its title then. lastTitle: the title the first
    // frame's is compared with, which is the caption the driving face showed at Start.
    CaptureRun(const RunSettings& settings, IDesktop& desktop, IRunHost& host, WindowId target,
               const std::string& targetTitle, const std::string& lastTitle);
    ~CaptureRun();
    CaptureRun(const CaptureRun&) = delete;
    CaptureRun& operator=(const CaptureRun&) = delete;

    // The log, the first key, the first step's timer. The run may end here already.
    void Begin();
    // Runs one of the run's timers; false when the timer is none of the run's.
    bool OnTimer(unsigned id);
    // Ends the run as stopped (Start! pressed again, the window closed, an interruption).
    void Stop();
    // New settings from the next step on.
    void ChangeSettings(const RunSettings& settings) { m_settings = settings; }

    bool Running() const { return m_bRunning; }
    const SavedFrames& Frames() const { return m_savedFrames; }

    std::int32_t m_nCounter = 0;
    std::string m_sCurTitle;
    std::string m_sLastTitle;
    WindowId m_pTarget = kNoWindow;

private:
    // How the run ends: the first reason that came, and what the user is told of it.
    struct Ending {
        RunEnd end;
        std::string caption; // empty: the program's title
        std::string message; // empty: none
    };

    void Step();
    // One step's work; false when the run is to end (m_ending says why).
    bool TakeStep();
    StepFacts FactsBefore(const std::string& title) const;
    // Between a frame's grab and its save: what it shows, the decision, and what the decision
    // asks before the save (the held frame saved, this one held back). False: the run ends.
    bool Look(const ScreenBitmap& frame, const std::string& fileName, StepFacts& facts,
              StepDecision& decision);
    // The decision for a frame not grabbed; false, as every end of a step.
    bool EndUngrabbed(const StepFacts& facts, const std::string& fileName,
                      const std::string& reason);
    // A frame is written: counted, logged, kept for the wrap check, the next key sent.
    bool Saved(const ScreenBitmap& frame, const StepDecision& decision, const std::string& file);
    bool SendKeys(const KeySequence& keys);
    bool NextLayer(const std::string& title);
    bool WriteHeld();
    bool ComparesCycles(const StepFacts& facts) const;
    bool KeepBack(const ScreenBitmap& frame, const std::string& fileName);
    bool ReleaseKeptBack(std::size_t count);
    bool RecordFrame(const SavedFrame& frame);
    bool KeepPicture(FramePicture& picture, const ScreenBitmap& frame);
    bool NoteScreenGrab();
    bool IsOwnTitle(const std::string& title) const;
    FrameFormat Format();
    void Show(const std::string& caption);

    // Record why the run ends (the first reason stays); false, so that a step returns it.
    bool Fail(const RunEnd& end, const std::string& caption, const std::string& message);
    bool Finish(EndReason reason);
    bool FailLog(const std::string& reason);
    bool FailOutOfMemory();
    // The one end of every run.
    void End();

    RunSettings m_settings;
    IDesktop& m_desktop;
    IRunHost& m_host;
    std::optional<Ending> m_ending;

    bool m_bRunning = false;
    std::int64_t m_runStartMs = 0;
    // The caption shown now: the title rule takes a target titled so for one of our own windows.
    std::string m_shownCaption;
    SavedFrames m_savedFrames;
    RunLog m_log;
    bool m_bScreenGrabNoted = false;
    PngStreamMemory m_pngMemory;

    // Frames 1 and 2 of the run: a later frame with frame 1's title and picture, followed by
    // one with frame 2's, means the target has come back to its first layer.
    std::string m_sFirstTitle;
    FramePicture m_firstPicture;
    std::string m_sSecondTitle;
    FramePicture m_secondPicture;
    // A frame like frame 1, kept back until the next grab tells whether the target wrapped.
    HeldFrame m_held;
    // Frames 1 and 2 under one title: every frame's mark, and the frames on disk that may be the
    // first cycle come round, oldest first, counted once the repeat breaks.
    RepeatCycle m_cycle;
    std::deque<SavedFrame> m_keptBack;
    // The previous frame's pixels: what the target showed before the last next key.
    FramePicture m_lastPicture;
    AutoPauseWait m_autoPause;
};
