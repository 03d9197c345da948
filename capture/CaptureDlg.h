// CCaptureDlg: the main window, a strip with "Start!", "Cfg" and "?" that floats above other
// windows, and the capture sequencer that runs inside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/AutoPauseWait.h"
#include "document/DocumentJob.h"
#include "imaging/FramePicture.h"
#include "platform/Dialog.h"
#include "platform/Types.h"

constexpr unsigned TIMER_WAIT_TARGET = 1;
constexpr unsigned TIMER_STEP = 2;
// (3 and 4 are auto pause's: capture/AutoPauseWait.h.) Polls the document being made.
constexpr unsigned TIMER_DOCUMENT = 5;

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
    void Step();
    // The stop rule's end: caption back to the title, Start ready again; nothing is saved.
    void EndRun();
    // Whether a target's title is one of our own windows' titles.
    bool IsOwnTitle(const std::string& title) const;
    // Sends the key to the target; when it cannot be sent, ends the run and says so.
    bool SendKey(Key key);
    // Both timers stopped, the caption telling what failed, Start ready again, a message box.
    void EndRunOnFailure(const std::string& caption, const std::string& message);
    void ToggleCollapsed();
    // At a run's end, whatever ended it: starts the document of the frames the run saved, when
    // the settings ask for one.
    void MakeRunDocument();
    // The document's progress in the caption; at its end the caption as it was, and a message
    // box when it failed.
    void PollDocument();

    // Frame 1 of the run: a later frame with the same title and picture means the target has
    // come back to its first layer.
    std::string m_sFirstTitle;
    FramePicture m_firstPicture;
    // The previous frame's pixels: what the target showed before the last next key. The picture
    // rule ends the run when the next frame is the same.
    FramePicture m_lastPicture;
    // With auto pause on, ends the wait after a next key as soon as the target shows its next
    // layer.
    AutoPauseWait m_autoPause{*this};

    // The run's saved frames and their titles, for its document.
    std::vector<DocumentPage> m_runFrames;
    // The document being made, on a thread of its own; the caption it replaced; whether Start!
    // was pressed meanwhile (the next run starts once the document is finished, since its frames
    // would replace those the document is made of).
    std::unique_ptr<DocumentJob> m_document;
    std::string m_sCaptionBeforeDocument;
    bool m_bStartAfterDocument = false;
};

// The text of the information box.
std::string InformationText(const std::string& title);
