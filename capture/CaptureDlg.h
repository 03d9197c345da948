// CCaptureDlg: the main window, a strip with "Start!", "Cfg" and "?" that floats above other
// windows. Start! waits for the user to click onto the target, then hands it to a capture run
// (capture/CaptureRun.h), whose timers the window runs and whose words it shows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/Capabilities.h"
#include "base/Types.h"
#include "capture/CaptureRun.h"
#include "capture/RunHost.h"
#include "capture/TimerIds.h"
#include "config/Settings.h"
#include "document/DocumentJob.h"
#include "ui/Dialog.h"

class CCaptureDlg : public CDialog, private IRunHost {
public:
    // settings: the record the window and Cfg edit; desktop: where the target is found.
    CCaptureDlg(CaptureSettings& settings, const Capabilities& can, IDesktop& desktop,
                CWnd* parent = nullptr);
    ~CCaptureDlg() override;

    bool OnInitDialog() override;
    void OnCancel() override;
    void OnCommand(int controlId) override;
    void OnTimer(unsigned id) override;
    void OnSysCommand(unsigned command, long param) override;

    void OnStart();
    void OnCfg();
    void OnInfo();

    // The run begun last; null before the first.
    const CaptureRun* Run() const { return m_run.get(); }

    // What the wait for the target compares: the caption at Start and the foreground's title.
    std::string m_sCurTitle;
    std::string m_sLastTitle;
    WindowId m_pTarget = kNoWindow;

private:
    void PollForTarget();
    void ToggleCollapsed();
    bool Running() const { return m_run && m_run->Running(); }
    // The document's progress in the caption; at its end the caption as it was, and a message
    // box when it failed.
    void PollDocument();

    // IRunHost: the run's timers are the window's, its words the caption and Start!.
    void StartTimer(unsigned id, int periodMs) override;
    void StopTimer(unsigned id) override;
    std::int64_t NowMs() override;
    void ShowCaption(const std::string& text) override;
    void ShowStartLabel(const std::string& label) override;
    void RunEnded(const RunEnd& end, const SavedFrames& frames) override;
    void ShowMessage(const std::string& text) override;

    CaptureSettings& m_settings;
    const Capabilities& m_can;
    IDesktop& m_desktop;
    std::unique_ptr<CaptureRun> m_run;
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
