// CCaptureDlg: the main window, a strip with "Start!", "Cfg" and "?" that floats above other
// windows, and the capture sequencer that runs inside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "capture/AutoPauseWait.h"
#include "capture/HeldFrame.h"
#include "capture/RunEnd.h"
#include "capture/RunLog.h"
#include "capture/TimerIds.h"
#include "document/DocumentJob.h"
#include "imaging/FramePicture.h"
#include "imaging/png/PngStream.h"
#include "ui/Dialog.h"

// Outer heights of the main window: caption only, and caption with the row of buttons.
constexpr int kCollapsedHeight = 21;
constexpr int kExpandedHeight = 45;

class CCaptureDlg : public CDialog {
public:
    explicit CCaptureDlg(CWnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnCancel() override;
    void OnCommand(int controlId) override;
    void OnTimer(unsigned id) override;
    void OnSysCommand(unsigned command, long param) override;

    void OnStart();
    void OnCfg();
    void OnInfo();

    // Run state of the sequencer.
    std::string m_sCurTitle;
    std::string m_sLastTitle;
    WindowId m_pTarget = kNoWindow;
    std::int32_t m_nCounter = 0;

private:
    void PollForTarget();
    // A run begins on the target just found: the log, the first key, the first step's timer.
    void BeginRun();
    void Step();
    // Sends the next key and waits for the target's next layer.
    void NextLayer(const std::string& title);
    // The one way a run ends, whatever the reason: a frame still held back is saved, the timers
    // stop, the log gets its last line, the caption and Start tell the user. Everything a run
    // leaves behind (m_savedFrames, the reason) is complete here.
    void EndRun(const RunEnd& end);
    // EndRun for a failure: both timers stopped, the caption telling what failed, a message box.
    void FailRun(const RunEnd& end, const std::string& caption, const std::string& message);
    // Whether a target's title is one of our own windows' titles.
    bool IsOwnTitle(const std::string& title) const;
    // Sends the key to the target; when it cannot be sent, ends the run and says so.
    bool SendKey(const KeySequence& keys);
    // SaveFrame by the current settings, with the run's PNG memory.
    int WriteFrame(const std::string& fileName, const ScreenBitmap& frame, std::string& reason);
    // Writes a grabbed frame to its file; false, the run ended and the user told, on failure.
    bool SaveGrab(const std::string& fileName, const ScreenBitmap& frame, std::int32_t number,
                  const std::string& title);
    // A frame is on disk: counted, logged. False, the run ended, when the log cannot be written.
    bool RecordFrame(std::int32_t number, const std::string& fileName, const std::string& title);
    // RecordFrame's work; false with the reason when the log cannot be written.
    bool AddFrame(std::int32_t number, const std::string& fileName, const std::string& title,
                  std::string& reason);
    // Saves the frame held back; false with the run's end, the caption and the message for the
    // user when it fails.
    bool SaveHeld(RunEnd& end, std::string& caption, std::string& message);
    // Keeps a copy of what the frame shows; false, the run ended, when there is no memory.
    bool KeepPicture(FramePicture& picture, const ScreenBitmap& frame);
    void FailOutOfMemory();
    // Notes in the run log, once, that the grab reads the screen; false, the run ended, when
    // the log cannot be written.
    bool NoteScreenGrab();
    void ToggleCollapsed();
    // At a run's end, whatever ended it: starts the document of the frames the run saved, when
    // the settings ask for one.
    void MakeRunDocument();
    // The document's progress in the caption; at its end the caption as it was, and a message
    // box when it failed.
    void PollDocument();

    // A run is on: the target found, and the run not yet ended.
    bool m_bRunning = false;
    std::int64_t m_runStartMs = 0;
    // Every frame of the run on disk, in order.
    SavedFrames m_savedFrames;
    RunLog m_log;
    bool m_bScreenGrabNoted = false;
    // The PNG coder's memory, kept from one frame of the run to the next.
    PngStreamMemory m_pngMemory;

    // Frames 1 and 2 of the run: a later frame with frame 1's title and picture, followed by
    // one with frame 2's, means the target has come back to its first layer.
    std::string m_sFirstTitle;
    FramePicture m_firstPicture;
    std::string m_sSecondTitle;
    FramePicture m_secondPicture;
    // A frame like frame 1, kept back until the next grab tells whether the target wrapped.
    HeldFrame m_held;
    // The previous frame's pixels: what the target showed before the last next key. The picture
    // rule ends the run when the next frame is the same.
    FramePicture m_lastPicture;
    // With auto pause on, ends the wait after a key as soon as the target shows its next
    // layer.
    AutoPauseWait m_autoPause{*this};
    // The desktop's notice (a Wayland desktop that keeps other windows from us) is shown at
    // the first Start only.
    bool m_desktopNoticeShown = false;

    // The document being made, on a thread of its own; the caption it replaced; whether Start!
    // was pressed meanwhile (the next run starts once the document is finished, since its frames
    // would replace those the document is made of).
    std::unique_ptr<DocumentJob> m_document;
    std::string m_sCaptionBeforeDocument;
    bool m_bStartAfterDocument = false;
};

// The text of the information box.
std::string InformationText(const std::string& title);
