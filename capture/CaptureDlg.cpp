#include "capture/CaptureDlg.h"

#include <algorithm>
#include <limits>

#include "app/CaptureApp.h"
#include "app/CommandLine.h"
#include "capture/FrameNaming.h"
#include "config/ConfigDlg.h"
#include "document/Ocr.h"
#include "document/PdfDocument.h"
#include "imaging/GrabWindowRegion.h"
#include "platform/Keys.h"
#include "platform/Platform.h"
#include "res/AppIcon.h"
#include "res/DialogTemplates.h"
#include "res/resource.h"

namespace {
constexpr int kPollPeriodMs = 1000;
constexpr int kFirstStepDelayMs = 500;

const char kLabelStart[] = "Start!";
const char kLabelWaiting[] = "Click onto Render Display!";
const char kLabelWorking[] = "working...";
const char kLabelAfterDocument[] = "Start! after the PDF...";
constexpr int kDocumentPollMs = 200;
} // namespace

CCaptureDlg::CCaptureDlg(CWnd* parent) : CDialog(CaptureDialogTemplate(), parent) {}

bool CCaptureDlg::OnInitDialog() {
    CCaptureApp& app = CaptureApp();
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
    const int height = app.m_bMin != 0 ? kCollapsedHeight : rect.Height();
    // A position far beyond the screen is taken as it is, but no further than the window's far
    // edge can be counted.
    const int left = std::min(app.m_nDlgX, std::numeric_limits<std::int32_t>::max() - width);
    const int top = std::min(app.m_nDlgY, std::numeric_limits<std::int32_t>::max() - height);
    MoveWindow({left, top, left + width, top + height}, true);

    // A tool window that never gets a taskbar button: changed before the window is first shown.
    if (CWnd* main = app.m_pMainWnd) {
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
    CCaptureApp& app = CaptureApp();
    const Rect rect = GetWindowRect();
    const int height = app.m_bMin != 0 ? kExpandedHeight : kCollapsedHeight;
    MoveWindow({rect.left, rect.top, rect.right, rect.top + height}, true);
    app.m_bMin = app.m_bMin == 0 ? 1 : 0;
}

void CCaptureDlg::OnCfg() {
    CConfigDlg dialog;
    dialog.DoModal();
}

void CCaptureDlg::OnInfo() {
    AfxMessageBox(InformationText(CaptureApp().m_sTitle));
}

std::string InformationText(const std::string& title) {
    std::string text = title + "\n\n";
    text += "Purpose:\n";
    text += "Batch save all layers from the LightWave 3D Layout preview window.\n\n";
    text += "Usage:\n";
    text += "- Double click on the titlebar to minimize/restore the window.\n\n";
    text += "- Before starting to capture make sure the preview window is completely visible.\n\n";
    text += "- If there is a line at the border of a captured image, slightly increase the\n";
    text += "  size of the preview window.\n\n\n";
    text += "Written by the Layercopier developers.\n\n";
    text += "Credits:\n";
#ifdef _WIN32
    text += "Windows user interface and screen capture through the Win32 API.\n";
#else
    text +=
        "FLTK, the Fast Light Toolkit, by Bill Spitzak and others; Xlib by the X.Org Foundation.\n";
#endif
    text += "libjpeg-turbo, based on the IJG JPEG library (1994-1998) by Thomas G. Lane and the "
            "Independent JPEG Group.\n";
    text += "libpng by Guy Eric Schalnat, Glenn Randers-Pehrson and the PNG Reference Library "
            "Authors; zlib by Jean-loup Gailly and Mark Adler.\n";
    if (PdfAvailable()) {
        text += "qpdf by Jay Berkenbilt and its contributors.\n";
    }
    if (OcrAvailable()) {
        text += "Tesseract OCR by Ray Smith, Google and its contributors; Leptonica by Dan "
                "Bloomberg.\n";
    }
    return text;
}

void CCaptureDlg::OnCancel() {
    KillTimer(TIMER_WAIT_TARGET);
    KillTimer(TIMER_STEP);
    KillTimer(TIMER_DOCUMENT);
    // Cancelled, and waited for: its temporary file is gone before the program ends.
    m_document.reset();
    m_autoPause.End();
    CCaptureApp& app = CaptureApp();
    const Rect rect = GetWindowRect();
    app.m_nDlgX = rect.left;
    app.m_nDlgY = rect.top;
    CDialog::OnCancel();
}

void CCaptureDlg::OnStart() {
    if (m_document) {
        m_bStartAfterDocument = true;
        SetDlgItemText(IDC_START, kLabelAfterDocument);
        return;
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
    } else if (id == TIMER_STEP) {
        m_autoPause.Stop();
        Step();
    } else if (AutoPauseWait::IsWaitTimer(id)) {
        if (m_autoPause.OnTimer(id)) {
            Step();
        }
    } else {
        CDialog::OnTimer(id);
    }
}

void CCaptureDlg::PollForTarget() {
    const WindowId foreground = Platform().GetForegroundWindow();
    // Nobody is active, or one of our own windows is: the click on Start itself activates the
    // main window, and a dialog or message box may be up. Keep waiting for the target.
    if (foreground == kNoWindow || Platform().IsOwnWindow(foreground)) {
        return;
    }
    m_pTarget = foreground;
    m_sCurTitle = Platform().GetWindowText(m_pTarget);
    if (m_sCurTitle == m_sLastTitle) {
        return;
    }
    KillTimer(TIMER_WAIT_TARGET);
    m_autoPause.End();
    // Without a first key the target is captured from the layer it shows.
    const std::optional<Key> firstKey = CaptureApp().FirstKey();
    if (firstKey && !SendKey(*firstKey)) {
        return;
    }
    m_nCounter = 0;
    m_runFrames.clear();
    m_lastPicture = FramePicture{};
    SetDlgItemText(IDC_START, kLabelWorking);
    SetTimer(TIMER_STEP, kFirstStepDelayMs);
}

void CCaptureDlg::Step() {
    const CCaptureApp& app = CaptureApp();
    KillTimer(TIMER_STEP);
    ++m_nCounter;
    m_sCurTitle = Platform().GetWindowText(m_pTarget);
    const bool byPicture = app.m_nStopRule == STOP_RULE_PICTURE;
    // The title rule: the title read before the last key is back. The picture rule looks past
    // the title, but a target titled as our own windows are is none the user means to capture.
    if (byPicture ? IsOwnTitle(m_sCurTitle) : m_sLastTitle == m_sCurTitle) {
        EndRun();
        return;
    }

    const std::string fileName = MakeFrameFileName(app.m_sImgBase, m_nCounter, app.m_nImgType);
    std::string reason;
    ScreenBitmap frame;
    const bool grabbed =
        GrabFrame(fileName, m_pTarget, app.m_nX, app.m_nY, app.m_nW, app.m_nH, frame, reason);
    // A viewer that wraps around shows its first layer again after the last: it has shown them
    // all, and would otherwise be captured until the disk is full.
    if (grabbed && m_nCounter > 1 && m_sCurTitle == m_sFirstTitle && m_firstPicture.Shows(frame)) {
        EndRun();
        return;
    }
    // The picture rule: the last key changed no pixel, so the target has no further layer.
    if (grabbed && byPicture && m_nCounter > 1 && m_lastPicture.Shows(frame)) {
        EndRun();
        return;
    }
    // Nothing is announced as saved and no further key moves the target past the layer that
    // is missing. A grab's reason says what to do; a file's is the system's own.
    if (!grabbed) {
        EndRunOnFailure("save failed: " + fileName,
                        "The frame could not be saved:\n" + fileName + "\n\n" + reason);
        return;
    }
    if (SaveFrame(fileName.c_str(), frame, reason) == 0) {
        EndRunOnFailure("save failed: " + fileName,
                        "The frame could not be saved:\n" + fileName + "\n\n" + reason +
                            "\n\nCheck the target path in Cfg: its folder must exist and "
                            "be writable. Then press Start! again.");
        return;
    }
    m_runFrames.push_back({fileName, m_sCurTitle});
    // Kept in the memory of the frames before: a fresh copy at every frame would cost its page
    // faults again.
    if (m_nCounter == 1) {
        m_sFirstTitle = m_sCurTitle;
        m_firstPicture.Assign(frame);
    }
    m_lastPicture.Assign(frame);
    // The frame cap: this frame is the last one, and no key moves the target past it.
    if (app.m_nMaxFrames > 0 && m_nCounter >= app.m_nMaxFrames) {
        EndRun();
        return;
    }
    SetWindowText("saved: " + fileName);
    if (!SendKey(app.NextKey())) {
        return;
    }
    m_sLastTitle = m_sCurTitle;
    SetTimer(TIMER_STEP, app.m_nPause);
    if (app.m_bAutoPause != 0) {
        m_autoPause.Begin(m_pTarget, {app.m_nX, app.m_nY, app.m_nW, app.m_nH}, m_sLastTitle,
                          m_lastPicture, byPicture);
    }
}

// The program's title, which the main window shows at rest, and the caption it shows now, which
// the title rule's first step compares with. "Config" is left out: real windows bear that name,
// and our own dialog is never taken as the target (IsOwnWindow).
bool CCaptureDlg::IsOwnTitle(const std::string& title) const {
    return title == CaptureApp().m_sTitle || title == GetWindowText();
}

void CCaptureDlg::EndRun() {
    m_autoPause.End();
    SetWindowText(CaptureApp().m_sTitle);
    SetDlgItemText(IDC_START, kLabelStart);
    MakeRunDocument();
}

// A key that does not arrive would look, one step later, like a target whose title stopped
// changing: the run would end as if complete, with layers missing. It ends here instead.
bool CCaptureDlg::SendKey(Key key) {
    std::string reason;
    if (Platform().PostKey(m_pTarget, key, reason)) {
        return true;
    }
    const std::string& name = WordsOf(key);
    EndRunOnFailure("key failed: " + name, "The key " + name +
                                               " could not be sent to the target window, so the "
                                               "run has stopped.\n\n" +
                                               reason);
    return false;
}

void CCaptureDlg::EndRunOnFailure(const std::string& caption, const std::string& message) {
    KillTimer(TIMER_WAIT_TARGET);
    KillTimer(TIMER_STEP);
    m_autoPause.End();
    SetWindowText(caption);
    SetDlgItemText(IDC_START, kLabelStart);
    MakeRunDocument(); // the frames saved before the failure still make their document
    AfxMessageBox(message, MessageBoxIcon::Error);
}

void CCaptureDlg::MakeRunDocument() {
    std::vector<DocumentPage> frames;
    frames.swap(m_runFrames);
    const CCaptureApp& app = CaptureApp();
    const bool wanted =
        app.m_nDocument == DOCUMENT_PDF || app.m_nDocument == DOCUMENT_SEARCHABLE_PDF;
    if (!wanted || frames.empty() || m_document) {
        return;
    }
    DocumentRequest request;
    request.pages = std::move(frames);
    request.path = DocumentPathFor(app.m_sImgBase);
    request.producer = ProgramVersion();
    request.searchable = app.m_nDocument == DOCUMENT_SEARCHABLE_PDF;
    request.ocrLang = app.m_sOcrLang;
    const std::string path = request.path;
    try {
        m_document = std::make_unique<DocumentJob>(std::move(request));
    } catch (const std::exception& e) {
        AfxMessageBox("The document could not be started:\n" + path + "\n\n" + e.what(),
                      MessageBoxIcon::Error);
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
        const std::string page = std::to_string(std::min(status.done + 1, status.total)) + " of " +
                                 std::to_string(status.total);
        SetWindowText(status.recognising ? "PDF: text of page " + page : "PDF: page " + page);
        return;
    }
    KillTimer(TIMER_DOCUMENT);
    const std::string path = m_document->Path();
    m_document.reset();
    SetWindowText(m_sCaptionBeforeDocument);
    if (!status.succeeded) {
        AfxMessageBox("The document could not be made:\n" + path + "\n\n" + status.error +
                          "\n\nThe frames are saved as they were.",
                      MessageBoxIcon::Error);
    }
    if (m_bStartAfterDocument) {
        m_bStartAfterDocument = false;
        OnStart();
    }
}
