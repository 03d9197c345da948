// CConfigDlg: edits the rectangle, pause, output path, image type and quality of the settings
// record it is given, how a run ends (the stop rule, the first and next keys, the frame cap) and
// the document it ends in. OK stores every field at once, unchecked; Escape stores nothing. "Pick"
// fills the rectangle from a drag on the target window, "Show" outlines it there for two seconds.
#pragma once

#include <memory>

#include "base/Capabilities.h"
#include "config/Settings.h"
#include "desktop/Desktop.h"
#include "ui/Dialog.h"

// The dialog's timer that takes the outline of "Show" away again.
constexpr unsigned TIMER_OUTLINE = 1;
constexpr int kOutlineShownMs = 2000;

class CConfigDlg : public CDialog {
public:
    // desktop: where Pick and Show work.
    CConfigDlg(CaptureSettings& settings, const Capabilities& can, IDesktop& desktop,
               CWnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCommand(int controlId) override;
    void OnTimer(unsigned id) override;

    void OnPick();
    void OnShow();

private:
    void HideOutline();

    CaptureSettings& m_settings;
    const Capabilities& m_can;
    IDesktop& m_desktop;

    // The window "Show" outlines on: the one the user worked in before the dialog opened, or
    // the one a pick was made on.
    WindowId m_showTarget = kNoWindow;
    std::unique_ptr<IOutline> m_outline;
};
