#include "capture/CaptureDlg.h"

#include <algorithm>
#include <limits>

#include "capture/InformationText.h"
#include "capture/RunDocument.h"
#include "config/ConfigDlg.h"
#include "desktop/Desktop.h"
#include "res/AppIcon.h"
#include "res/DialogTemplates.h"
#include "res/resource.h"
#include "ui/Ui.h"
#include "ui/WinApp.h"

namespace {
constexpr int kPollPeriodMs = 1000;

const char kLabelWaiting[] = "Click onto Render Display!";
const char kLabelAfterDocument[] = "Start! after the PDF...";
} // namespace

CCaptureDlg::CCaptureDlg(CaptureSettings& settings, const Capabilities& can, IDesktop& desktop,
                         CWnd* parent)
    : CDialog(CaptureDialogTemplate(), parent), m_settings(settings), m_can(can),
      m_desktop(desktop) {}

// The run is over before the window goes: its end uses the window.
CCaptureDlg::~CCaptureDlg() {
    m_run.reset();
}

bool CCaptureDlg::OnInitDialog() {
    CaptureSettings& app = m_settings;
    const Rect rect = GetWindowRect();

    // A position off the left or top edge would hide the window for good; clamp it and keep the
    // clamped value in the record.
    if (app.m_nDlgY < 0) {
        app.m_nDlgY = 0;
    }
    if (app.m_nDlgX < 0) {
        app.m_nDlgX = 0;
    }
    const int width = rect.Width();
    const int height = app.m_bMin != 0 ? GetCollapseHeights().collapsed : rect.Height();
    // A position far beyond the screen is taken as it is, but no further than the window's far
    // edge can be counted.
    const int left = std::min(app.m_nDlgX, std::numeric_limits<std::int32_t>::max() - width);
    const int top = std::min(app.m_nDlgY, std::numeric_limits<std::int32_t>::max() - height);
    MoveWindow({left, top, left + width, top + height}, true);

    // A tool window that never gets a taskbar button: changed before the window is first shown.
    if (CWnd* main = AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr) {
        main->ModifyStyleEx(ws::kExAppWindow, ws::kExToolWindow);
        main->ModifyStyle(0, ws::kPopup | ws::kChild);
    }

    CDialog::OnInitDialog();
    SetIcon(AppIcon(), true);
    SetIcon(AppIcon(), false);
    SetWindowText(app.m_sTitle);
    return true;
}

void CCaptureDlg::OnCommand(int controlId) {
    switch (controlId) {
    case IDC_START:
        OnStart();
        break;
    case IDC_CFG:
        OnCfg();
        break;
    case IDC_INFO:
        OnInfo();
        break;
    default: // IDCANCEL closes; the hidden default button swallows Enter
        CDialog::OnCommand(controlId);
        break;
    }
}

void CCaptureDlg::OnSysCommand(unsigned command, long param) {
    // Compared whole: a double-click on the caption is SC_MAXIMIZE plus HTCAPTION.
    switch (command) {
    case SC_SIZE:
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
        break;
    case SC_CAPTION_DOUBLECLICK:
        ToggleCollapsed();
        break;
    default:
        CDialog::OnSysCommand(command, param);
        break;
    }
}

void CCaptureDlg::ToggleCollapsed() {
    CaptureSettings& app = m_settings;
    const Rect rect = GetWindowRect();
    const CollapseHeights heights = GetCollapseHeights();
    const int height = app.m_bMin != 0 ? heights.expanded : heights.collapsed;
    MoveWindow({rect.left, rect.top, rect.right, rect.top + height}, true);
    app.m_bMin = app.m_bMin == 0 ? 1 : 0;
}

// Settings stored by OK reach a run that is on from its next step.
void CCaptureDlg::OnCfg() {
    CConfigDlg dialog(m_settings, m_can, m_desktop);
    if (dialog.DoModal() == IDOK && Running()) {
        m_run->ChangeSettings(RunSettingsOf(m_settings));
    }
}

void CCaptureDlg::OnInfo() {
    AfxMessageBox(InformationText(m_settings.m_sTitle));
}

void CCaptureDlg::OnCancel() {
    if (Running()) {
        m_run->Stop();
    }
    KillTimer(TIMER_WAIT_TARGET);
    KillTimer(TIMER_DOCUMENT);
    // Cancelled, and waited for: its temporary file is gone before the program ends.
    m_document.reset();
    CaptureSettings& app = m_settings;
    const Rect rect = GetWindowRect();
    app.m_nDlgX = rect.left;
    app.m_nDlgY = rect.top;
    CDialog::OnCancel();
}

void CCaptureDlg::OnStart() {
    // The run before stops here, before its caption is read as the reference: it would
    // otherwise go on stepping, and its end reset the label, while Start waits for a click.
    if (Running()) {
        m_run->Stop();
    }
    // The next run's frames would replace those the document is made of: it starts once the
    // document is finished.
    if (m_document) {
        m_bStartAfterDocument = true;
        SetDlgItemText(IDC_START, kLabelAfterDocument);
        return;
    }
    if (!m_desktopNoticeShown) {
        m_desktopNoticeShown = true;
        const std::string notice = m_desktop.DesktopNotice();
        if (!notice.empty()) {
            AfxMessageBox(notice);
        }
    }
    m_sCurTitle = GetWindowText();
    m_sLastTitle = m_sCurTitle;
    SetDlgItemText(IDC_START, kLabelWaiting);
    SetTimer(TIMER_WAIT_TARGET, kPollPeriodMs);
}

void CCaptureDlg::OnTimer(unsigned id) {
    if (id == TIMER_WAIT_TARGET) {
        PollForTarget();
    } else if (id == TIMER_DOCUMENT) {
        PollDocument();
    } else if (!m_run || !m_run->OnTimer(id)) {
        CDialog::OnTimer(id);
    }
}

void CCaptureDlg::PollForTarget() {
    IDesktop& desktop = m_desktop;
    const WindowId foreground = desktop.GetForegroundWindow();
    // Nobody is active, or one of our own windows is: the click on Start itself activates the
    // main window, and a dialog or message box may be up. Keep waiting for the target.
    if (foreground == kNoWindow || desktop.IsOwnWindow(foreground)) {
        return;
    }
    m_pTarget = foreground;
    m_sCurTitle = desktop.GetWindowText(m_pTarget);
    if (m_sCurTitle == m_sLastTitle) {
        return;
    }
    KillTimer(TIMER_WAIT_TARGET);
    m_run.reset();
    IRunHost& host = *this;
    m_run = std::make_unique<CaptureRun>(RunSettingsOf(m_settings), desktop, host, m_pTarget,
                                         m_sCurTitle, m_sLastTitle);
    m_run->Begin();
}

void CCaptureDlg::StartTimer(unsigned id, int periodMs) {
    SetTimer(id, periodMs);
}

void CCaptureDlg::StopTimer(unsigned id) {
    KillTimer(id);
}

std::int64_t CCaptureDlg::NowMs() {
    return Ui().MonotonicMs();
}

void CCaptureDlg::ShowCaption(const std::string& text) {
    SetWindowText(text);
}

void CCaptureDlg::ShowStartLabel(const std::string& label) {
    SetDlgItemText(IDC_START, label);
}

void CCaptureDlg::ShowMessage(const std::string& text) {
    AfxMessageBox(text, MessageBoxIcon::Error);
}

// The frames saved, whatever ended the run, make its document, which is made while any message
// about the run waits for the user.
void CCaptureDlg::RunEnded(const RunEnd&, const SavedFrames& frames) {
    if (m_document) {
        return;
    }
    std::string error;
    m_document = StartRunDocument(RunSettingsOf(m_settings), frames, error);
    if (!m_document) {
        if (!error.empty()) {
            AfxMessageBox(error, MessageBoxIcon::Error);
        }
        return;
    }
    m_sCaptionBeforeDocument = GetWindowText();
    SetTimer(TIMER_DOCUMENT, kDocumentPollMs);
    PollDocument();
}

void CCaptureDlg::PollDocument() {
    if (!m_document) {
        KillTimer(TIMER_DOCUMENT);
        return;
    }
    const DocumentJob::Status status = m_document->Poll();
    if (!status.finished) {
        SetWindowText(DocumentProgressText(status));
        return;
    }
    KillTimer(TIMER_DOCUMENT);
    const std::string path = m_document->Path();
    m_document.reset();
    SetWindowText(m_sCaptionBeforeDocument);
    if (!status.succeeded) {
        AfxMessageBox(DocumentFailureText(path, status.error), MessageBoxIcon::Error);
    }
    if (m_bStartAfterDocument) {
        m_bStartAfterDocument = false;
        OnStart();
    }
}
