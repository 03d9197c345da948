#include "capture/CaptureDlg.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <vector>

#include "app/CaptureApp.h"
#include "app/CommandLine.h"
#include "base/Keys.h"
#include "base/TextToUtf8.h"
#include "capture/FrameNaming.h"
#include "capture/GrabWindowRegion.h"
#include "capture/StepDecision.h"
#include "config/ConfigDlg.h"
#include "desktop/Desktop.h"
#include "document/Ocr.h"
#include "document/PdfDocument.h"
#include "imaging/FrameFile.h"
#include "res/AppIcon.h"
#include "res/DialogTemplates.h"
#include "res/resource.h"
#include "ui/Ui.h"

namespace {
constexpr int kPollPeriodMs = 1000;
constexpr int kFirstStepDelayMs = 500;

const char kLabelStart[] = "Start!";
const char kLabelWaiting[] = "Click onto Render Display!";
const char kLabelWorking[] = "working...";

const char kCheckThePath[] = "\n\nCheck the target path in Cfg: its folder must exist and be "
                             "writable. Then press Start! again.";

// A file's reason is the system's own: the user is told what to do about it.
std::string SaveFailureText(const std::string& fileName, const std::string& reason) {
    return "The frame could not be saved:\n" + fileName + "\n\n" + reason + kCheckThePath;
}
std::string LogFailureText(const std::string& path, const std::string& reason) {
    return "The run log could not be written:\n" + path + "\n\n" + reason + kCheckThePath;
}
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
    if (m_bRunning) {
        EndRun({EndReason::Stopped, {}});
    }
    KillTimer(TIMER_WAIT_TARGET);
    KillTimer(TIMER_STEP);
    KillTimer(TIMER_DOCUMENT);
    // Cancelled, and waited for: its temporary file is gone before the program ends.
    m_document.reset();
    m_autoPause.End();
    Desktop().ReleaseGrabs(m_pTarget);
    CCaptureApp& app = CaptureApp();
    const Rect rect = GetWindowRect();
    app.m_nDlgX = rect.left;
    app.m_nDlgY = rect.top;
    CDialog::OnCancel();
}

void CCaptureDlg::OnStart() {
    // The run before stops here, before its caption is read as the reference: it would
    // otherwise go on stepping, and its end reset the label, while Start waits for a click.
    if (m_bRunning) {
        EndRun({EndReason::Stopped, {}});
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
        const std::string notice = Desktop().DesktopNotice();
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
    const WindowId foreground = Desktop().GetForegroundWindow();
    // Nobody is active, or one of our own windows is: the click on Start itself activates the
    // main window, and a dialog or message box may be up. Keep waiting for the target.
    if (foreground == kNoWindow || Desktop().IsOwnWindow(foreground)) {
        return;
    }
    m_pTarget = foreground;
    m_sCurTitle = Desktop().GetWindowText(m_pTarget);
    if (m_sCurTitle == m_sLastTitle) {
        return;
    }
    KillTimer(TIMER_WAIT_TARGET);
    BeginRun();
}

namespace {
std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char text[32] = "";
    if (local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) == 0) {
        return "unknown";
    }
    return text;
}

// What the run log's header says: when, on which window, and every setting that shapes a run.
std::vector<std::string> LogHeader(const CCaptureApp& app, const std::string& target) {
    std::string settings = "settings:";
    const auto add = [&settings](const char* key, const std::string& value) {
        settings += std::string(" ") + key + "=" + value;
    };
    add("m_nX", std::to_string(app.m_nX));
    add("m_nY", std::to_string(app.m_nY));
    add("m_nW", std::to_string(app.m_nW));
    add("m_nH", std::to_string(app.m_nH));
    add("m_nImgType", std::to_string(app.m_nImgType));
    add("m_nJpgQuality", std::to_string(app.m_nJpgQuality));
    add("m_nPause", std::to_string(app.m_nPause));
    add("m_bAutoPause", std::to_string(app.m_bAutoPause));
    add("m_nStopRule", std::to_string(app.m_nStopRule));
    add("m_sFirstKey", app.m_sFirstKey.empty() ? "none" : app.m_sFirstKey);
    add("m_sNextKey", app.m_sNextKey);
    add("m_nMaxFrames", std::to_string(app.m_nMaxFrames));
    return {
        LogText(TextToUtf8(app.m_sTitle)) + " run log",
        "start: " + LocalTimeNow(),
        "target: " + LogText(TextToUtf8(target)),
        LogText(TextToUtf8(settings)),
        "m_sImgBase=" + LogText(TextToUtf8(app.m_sImgBase)),
    };
}
} // namespace

void CCaptureDlg::BeginRun() {
    const CCaptureApp& app = CaptureApp();
    m_autoPause.End();
    // The target's own pixels are kept from now on, so that the first grab finds them drawn.
    Desktop().PrepareGrabs(m_pTarget);
    m_bRunning = true;
    m_runStartMs = Ui().MonotonicMs();
    m_nCounter = 0;
    m_savedFrames.clear();
    m_held.Release();
    m_bScreenGrabNoted = false;
    m_lastPicture = FramePicture{};
    SetDlgItemText(IDC_START, kLabelWorking);
    if (app.m_bRunLog != 0) {
        const std::string path = RunLogPath(app.m_sImgBase);
        std::string reason;
        if (!m_log.Begin(path, LogHeader(app, m_sCurTitle), reason)) {
            FailRun({EndReason::SaveFailed, reason}, "save failed: " + path,
                    LogFailureText(path, reason));
            return;
        }
    }
    // Without a first key the target is captured from the layer it shows.
    const KeySequence firstKey = app.FirstKey();
    const bool waitForLayer = !firstKey.empty() && app.m_bAutoPause != 0;
    const WatchArea area{app.m_nX, app.m_nY, app.m_nW, app.m_nH};
    if (waitForLayer) {
        // What the target shows before the key, which the first layer must differ from.
        ScreenBitmap before;
        std::string why;
        if (GrabFrame("", m_pTarget, area.x, area.y, area.w, area.h, before, why) &&
            !KeepPicture(m_lastPicture, before)) {
            return;
        }
    }
    if (!SendKey(firstKey)) {
        return;
    }
    if (!waitForLayer) {
        SetTimer(TIMER_STEP, kFirstStepDelayMs);
        return;
    }
    // As after a next key, with the fixed first delay as the shortest wait.
    SetTimer(TIMER_STEP, std::max(kFirstStepDelayMs, app.m_nPause));
    m_autoPause.Begin(m_pTarget, area, m_sCurTitle, m_lastPicture,
                      app.m_nStopRule == STOP_RULE_PICTURE, kFirstStepDelayMs);
}

void CCaptureDlg::Step() {
    const CCaptureApp& app = CaptureApp();
    KillTimer(TIMER_STEP);
    if (!m_bRunning) {
        return;
    }
    ++m_nCounter;
    m_sCurTitle = Desktop().GetWindowText(m_pTarget);
    const std::string title = m_sCurTitle;

    StepFacts facts;
    facts.frame = m_nCounter;
    facts.maxFrames = app.m_nMaxFrames;
    facts.byPicture = app.m_nStopRule == STOP_RULE_PICTURE;
    facts.titleStayed = m_sLastTitle == title;
    facts.ownTitle = IsOwnTitle(title);
    facts.holding = m_held.Holding();

    const std::string fileName = MakeFrameFileName(app.m_sImgBase, m_nCounter, app.m_nImgType);
    std::string reason;
    ScreenBitmap frame;
    if (StepNeedsGrab(facts)) {
        facts.grabbed =
            GrabFrame(fileName, m_pTarget, app.m_nX, app.m_nY, app.m_nW, app.m_nH, frame, reason);
        if (facts.grabbed && !NoteScreenGrab()) {
            return;
        }
    }
    if (facts.grabbed && !frame.Empty()) {
        const bool later = m_nCounter > 1;
        // The previous frame is needed by the picture rule and the auto pause only. It becomes
        // this frame in the same pass that compares them: only rows that differ are copied.
        if (facts.byPicture || app.m_bAutoPause != 0) {
            bool showedIt = false;
            if (!m_lastPicture.Update(frame, showedIt)) {
                FailOutOfMemory();
                return;
            }
            facts.showsLast = facts.byPicture && later && showedIt;
        }
        facts.showsFirst = later && title == m_sFirstTitle && m_firstPicture.Shows(frame);
        facts.showsSecond =
            facts.holding && title == m_sSecondTitle && m_secondPicture.Shows(frame);
    }
    const StepDecision decision = DecideStep(facts);

    // The frame kept back was a page like the first, not a wrap: it takes its place.
    if (decision.saveHeld) {
        RunEnd failure;
        std::string caption, message;
        if (!SaveHeld(failure, caption, message)) {
            FailRun(failure, caption, message);
            return;
        }
    }
    if (decision.action == StepAction::End) {
        if (decision.reason != EndReason::SaveFailed) {
            EndRun({decision.reason, {}});
            return;
        }
        // Nothing is announced as saved and no further key moves the target past the layer
        // that is missing. A grab's reason says what to do.
        const bool gone = reason.find(kTargetGoneError) != std::string::npos;
        FailRun({gone ? EndReason::TargetClosed : EndReason::SaveFailed, gone ? "" : reason},
                "save failed: " + fileName,
                "The frame could not be saved:\n" + fileName + "\n\n" + reason);
        return;
    }

    if (decision.action == StepAction::Hold) {
        if (!m_held.Hold(frame, m_nCounter, fileName, title)) {
            FailRun({EndReason::OutOfMemory, "no memory to keep a frame back"}, "out of memory",
                    "There is not enough memory to keep a frame back, so the "
                    "run has stopped. The frames saved so far are kept.");
            return;
        }
        NextLayer(title);
        return;
    }

    if (!SaveGrab(fileName, frame, m_nCounter, title)) {
        return;
    }
    if (m_nCounter == 1) {
        m_sFirstTitle = title;
        if (!KeepPicture(m_firstPicture, frame)) {
            return;
        }
    } else if (m_nCounter == 2) {
        m_sSecondTitle = title;
        if (!KeepPicture(m_secondPicture, frame)) {
            return;
        }
    }
    // The frame cap: this frame is the last one, and no key moves the target past it.
    if (decision.lastFrame) {
        EndRun({decision.reason, {}});
        return;
    }
    SetWindowText("saved: " + fileName);
    NextLayer(title);
}

void CCaptureDlg::NextLayer(const std::string& title) {
    const CCaptureApp& app = CaptureApp();
    if (!SendKey(app.NextKey())) {
        return;
    }
    m_sLastTitle = title;
    SetTimer(TIMER_STEP, app.m_nPause);
    if (app.m_bAutoPause != 0) {
        m_autoPause.Begin(m_pTarget, {app.m_nX, app.m_nY, app.m_nW, app.m_nH}, m_sLastTitle,
                          m_lastPicture, app.m_nStopRule == STOP_RULE_PICTURE);
    }
}

bool CCaptureDlg::SaveGrab(const std::string& fileName, const ScreenBitmap& frame,
                           std::int32_t number, const std::string& title) {
    std::string reason;
    if (WriteFrame(fileName, frame, reason) == 0) {
        FailRun({EndReason::SaveFailed, reason}, "save failed: " + fileName,
                SaveFailureText(fileName, reason));
        return false;
    }
    return RecordFrame(number, fileName, title);
}

int CCaptureDlg::WriteFrame(const std::string& fileName, const ScreenBitmap& frame,
                            std::string& reason) {
    const CCaptureApp& app = CaptureApp();
    return SaveFrame(fileName.c_str(), frame, app.m_nImgType, app.m_nJpgQuality, app.m_nPngLevel,
                     reason, &m_pngMemory);
}

bool CCaptureDlg::RecordFrame(std::int32_t number, const std::string& fileName,
                              const std::string& title) {
    std::string reason;
    if (!AddFrame(number, fileName, title, reason)) {
        FailRun({EndReason::SaveFailed, reason}, "save failed: " + m_log.Path(),
                LogFailureText(m_log.Path(), reason));
        return false;
    }
    return true;
}

bool CCaptureDlg::AddFrame(std::int32_t number, const std::string& fileName,
                           const std::string& title, std::string& reason) {
    m_savedFrames.push_back({number, fileName, title, Ui().MonotonicMs() - m_runStartMs});
    if (!m_log.Open()) {
        return true;
    }
    SavedFrame line = m_savedFrames.back();
    line.fileName = TextToUtf8(line.fileName);
    line.title = TextToUtf8(line.title);
    return m_log.Frame(line, reason);
}

bool CCaptureDlg::SaveHeld(RunEnd& end, std::string& caption, std::string& message) {
    const HeldFrame held = std::move(m_held);
    std::string reason;
    if (WriteFrame(held.FileName(), held.Bitmap(), reason) == 0) {
        end = {EndReason::SaveFailed, reason};
        caption = "save failed: " + held.FileName();
        message = SaveFailureText(held.FileName(), reason);
        return false;
    }
    if (!AddFrame(held.Number(), held.FileName(), held.Title(), reason)) {
        end = {EndReason::SaveFailed, reason};
        caption = "save failed: " + m_log.Path();
        message = LogFailureText(m_log.Path(), reason);
        return false;
    }
    return true;
}

// Kept in the memory of the frames before: a fresh copy at every frame would cost its page faults
// again.
bool CCaptureDlg::KeepPicture(FramePicture& picture, const ScreenBitmap& frame) {
    if (picture.Assign(frame)) {
        return true;
    }
    FailOutOfMemory();
    return false;
}

// An empty picture equals none: the run could never find its end.
void CCaptureDlg::FailOutOfMemory() {
    FailRun({EndReason::OutOfMemory, "no memory to compare frames"}, "out of memory",
            "There is not enough memory to compare the target's frames, so the run has "
            "stopped. The frames saved so far are kept.");
}

// The program's title, which the main window shows at rest, and the caption it shows now, which
// the title rule's first step compares with. "Config" is left out: real windows bear that name,
// and our own dialog is never taken as the target (IsOwnWindow).
bool CCaptureDlg::IsOwnTitle(const std::string& title) const {
    return title == CaptureApp().m_sTitle || title == GetWindowText();
}

void CCaptureDlg::EndRun(const RunEnd& end) {
    if (!m_bRunning) {
        return;
    }
    m_bRunning = false;
    KillTimer(TIMER_STEP);
    m_autoPause.End();
    RunEnd why = end;
    std::string caption = CaptureApp().m_sTitle;
    std::string message;
    // A frame kept back is lost only when the target has wrapped: it is frame 1 again.
    if (m_held.Holding() && end.reason != EndReason::Wrapped) {
        SaveHeld(why, caption, message);
    }
    m_held.Release();
    // The run's memory goes with it: an idle tool holds no frame.
    m_pngMemory = PngStreamMemory{};
    m_lastPicture = FramePicture{};
    m_firstPicture = FramePicture{};
    m_secondPicture = FramePicture{};
    if (m_log.Open()) {
        RunEnd line = why;
        line.detail = TextToUtf8(line.detail);
        std::string reason;
        if (!m_log.End(line, reason) && message.empty()) {
            caption = "save failed: " + m_log.Path();
            message = LogFailureText(m_log.Path(), reason);
        }
    }
    Desktop().ReleaseGrabs(m_pTarget);
    SetWindowText(caption);
    SetDlgItemText(IDC_START, kLabelStart);
    // Every frame is on disk and the log closed: the frames saved, whatever ended the run, make
    // its document, which is made while any message below waits for the user.
    MakeRunDocument();
    if (!message.empty()) {
        AfxMessageBox(message, MessageBoxIcon::Error);
    }
}

// Where the backend had to read the screen instead of the target's own pixels (covered parts
// then show what covers them), the log says so once per run. False, the run ended, when the log
// cannot be written.
bool CCaptureDlg::NoteScreenGrab() {
    if (m_bScreenGrabNoted || !m_log.Open()) {
        return true;
    }
    const std::string why = Desktop().ScreenGrabReason();
    if (why.empty()) {
        return true;
    }
    m_bScreenGrabNoted = true;
    std::string reason;
    if (!m_log.Note("frames are read from the screen: " + TextToUtf8(why), reason)) {
        FailRun({EndReason::SaveFailed, reason}, "save failed: " + m_log.Path(),
                LogFailureText(m_log.Path(), reason));
        return false;
    }
    return true;
}

// A key that does not arrive would look, one step later, like a target whose title stopped
// changing: the run would end as if complete, with layers missing. It ends here instead. A
// sequence goes chord by chord, and the caption names the chord that failed.
bool CCaptureDlg::SendKey(const KeySequence& keys) {
    std::size_t failed = 0;
    std::string reason;
    if (Desktop().PostKeys(m_pTarget, keys, failed, reason)) {
        return true;
    }
    const std::string name = failed < keys.size() ? DescribeChord(keys[failed]) : "";
    const bool gone = reason.find(kTargetGoneError) != std::string::npos;
    FailRun(
        {gone ? EndReason::TargetClosed : EndReason::KeyFailed, gone ? "" : name + ": " + reason},
        "key failed: " + name,
        "The key " + name +
            " could not be sent to the target window, so the run has "
            "stopped.\n\n" +
            reason);
    return false;
}

void CCaptureDlg::FailRun(const RunEnd& end, const std::string& caption,
                          const std::string& message) {
    KillTimer(TIMER_WAIT_TARGET);
    EndRun(end);
    // While the run's document is made the caption shows its progress, and this afterwards.
    if (m_document) {
        m_sCaptionBeforeDocument = caption;
    } else {
        SetWindowText(caption);
    }
    AfxMessageBox(message, MessageBoxIcon::Error);
}

void CCaptureDlg::MakeRunDocument() {
    const CCaptureApp& app = CaptureApp();
    const bool wanted =
        app.m_nDocument == DOCUMENT_PDF || app.m_nDocument == DOCUMENT_SEARCHABLE_PDF;
    if (!wanted || m_savedFrames.empty() || m_document) {
        return;
    }
    DocumentRequest request;
    request.pages.reserve(m_savedFrames.size());
    for (const SavedFrame& frame : m_savedFrames) {
        request.pages.push_back({frame.fileName, frame.title});
    }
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
