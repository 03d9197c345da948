#include "config/ConfigDlg.h"

#include <algorithm>
#include <cstdlib>

#include "app/CaptureApp.h"
#include "app/TextConversion.h"
#include "capture/FrameNaming.h"
#include "document/DocumentJob.h"
#include "document/Ocr.h"
#include "document/PdfDocument.h"
#include "platform/Keys.h"
#include "platform/WinApp.h"
#include "res/DialogTemplates.h"
#include "res/resource.h"

namespace {
const char kNoKeyWords[] = "(none)";
} // namespace

CConfigDlg::CConfigDlg(CWnd* parent) : CDialog(ConfigDialogTemplate(), parent) {}

bool CConfigDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CCaptureApp& app = CaptureApp();
    SetDlgItemText(IDC_X, FormatByPicture(app.m_nX, ""));
    SetDlgItemText(IDC_Y, FormatByPicture(app.m_nY, ""));
    SetDlgItemText(IDC_W, FormatByPicture(app.m_nW, ""));
    SetDlgItemText(IDC_H, FormatByPicture(app.m_nH, ""));
    SetDlgItemText(IDC_IMGBASE, app.m_sImgBase);
    SetDlgItemText(IDC_PAUSE, FormatByPicture(app.m_nPause, ""));
    SetDlgItemText(IDC_QUALITY, FormatByPicture(app.m_nJpgQuality, ""));
    const bool bmp = app.m_nImgType == IMAGE_TYPE_BMP;
    const bool png = app.m_nImgType == IMAGE_TYPE_PNG;
    CheckDlgButton(IDC_BMP, bmp);
    CheckDlgButton(IDC_PNG, png);
    CheckDlgButton(IDC_JPG, !bmp && !png);
    CheckDlgButton(IDC_AUTOPAUSE, app.m_bAutoPause != 0);
    // Before this dialog shows: the window the user had in front when pressing Cfg.
    m_showTarget = Platform().GetLastForeignWindow();

    const bool byPicture = app.m_nStopRule == STOP_RULE_PICTURE;
    CheckDlgButton(IDC_STOP_TITLE, !byPicture);
    CheckDlgButton(IDC_STOP_PICTURE, byPicture);
    // The first key's list begins with "none"; both then list every key in the same order.
    const std::vector<KeyName>& keys = SendableKeys();
    AddListItem(IDC_FIRST_KEY, kNoKeyWords);
    for (const KeyName& key : keys) {
        AddListItem(IDC_FIRST_KEY, key.words);
        AddListItem(IDC_NEXT_KEY, key.words);
    }
    const std::optional<Key> firstKey = app.FirstKey();
    SetListSelection(IDC_FIRST_KEY, firstKey ? static_cast<int>(PlaceOf(*firstKey)) + 1 : 0);
    SetListSelection(IDC_NEXT_KEY, static_cast<int>(PlaceOf(app.NextKey())));
    SetDlgItemText(IDC_MAX_FRAMES, FormatByPicture(app.m_nMaxFrames, ""));
    // The group Document is there only in a build that can make the document.
    if (PdfAvailable()) {
        const bool searchable = app.m_nDocument == DOCUMENT_SEARCHABLE_PDF && OcrAvailable();
        const bool pdf = app.m_nDocument == DOCUMENT_PDF ||
                         (app.m_nDocument == DOCUMENT_SEARCHABLE_PDF && !OcrAvailable());
        CheckDlgButton(IDC_DOC_NONE, !searchable && !pdf);
        CheckDlgButton(IDC_DOC_PDF, pdf);
        if (OcrAvailable()) {
            CheckDlgButton(IDC_DOC_SEARCHABLE, searchable);
            SetDlgItemText(IDC_OCR_LANG, app.m_sOcrLang);
        }
    }
    return true;
}

void CConfigDlg::OnOK() {
    CCaptureApp& app = CaptureApp();
    // The language names a data file, so only names joined by '+' are taken; the dialog stays
    // open, with nothing stored, until it is one.
    const std::string lang = OcrAvailable() ? GetDlgItemText(IDC_OCR_LANG) : app.m_sOcrLang;
    if (!IsValidOcrLanguage(lang)) {
        AfxMessageBox("The document's language must be one or more names of Tesseract's "
                      "languages, joined by '+': eng, deu, eng+deu.",
                      MessageBoxIcon::Error);
        return;
    }
    app.m_nX = TextToInt(GetDlgItemText(IDC_X));
    app.m_nY = TextToInt(GetDlgItemText(IDC_Y));
    app.m_nW = TextToInt(GetDlgItemText(IDC_W));
    app.m_nH = TextToInt(GetDlgItemText(IDC_H));
    app.m_sImgBase = GetDlgItemText(IDC_IMGBASE);
    app.m_nPause = TextToInt(GetDlgItemText(IDC_PAUSE));
    app.m_nJpgQuality = TextToInt(GetDlgItemText(IDC_QUALITY));
    app.m_nImgType = IsDlgButtonChecked(IDC_BMP)   ? IMAGE_TYPE_BMP
                     : IsDlgButtonChecked(IDC_PNG) ? IMAGE_TYPE_PNG
                                                   : IMAGE_TYPE_JPG;
    app.m_bAutoPause = IsDlgButtonChecked(IDC_AUTOPAUSE) ? 1 : 0;
    app.m_nStopRule = IsDlgButtonChecked(IDC_STOP_PICTURE) ? STOP_RULE_PICTURE : STOP_RULE_TITLE;
    const std::vector<KeyName>& keys = SendableKeys();
    const int first = GetListSelection(IDC_FIRST_KEY);
    if (first == 0) {
        app.m_sFirstKey.clear();
    } else if (first > 0 && first <= static_cast<int>(keys.size())) {
        app.m_sFirstKey = keys[static_cast<std::size_t>(first - 1)].keysym;
    }
    const int next = GetListSelection(IDC_NEXT_KEY);
    if (next >= 0 && next < static_cast<int>(keys.size())) {
        app.m_sNextKey = keys[static_cast<std::size_t>(next)].keysym;
    }
    app.m_nMaxFrames = TextToInt(GetDlgItemText(IDC_MAX_FRAMES));
    if (PdfAvailable()) {
        app.m_nDocument = OcrAvailable() && IsDlgButtonChecked(IDC_DOC_SEARCHABLE)
                              ? DOCUMENT_SEARCHABLE_PDF
                          : IsDlgButtonChecked(IDC_DOC_PDF) ? DOCUMENT_PDF
                                                            : DOCUMENT_NONE;
        app.m_sOcrLang = lang;
    }
    CDialog::OnOK();
}

void CConfigDlg::OnCommand(int controlId) {
    if (controlId == IDC_PICK) {
        OnPick();
    } else if (controlId == IDC_SHOW) {
        OnShow();
    } else {
        CDialog::OnCommand(controlId);
    }
}

void CConfigDlg::OnTimer(unsigned id) {
    if (id == TIMER_OUTLINE) {
        HideOutline();
    } else {
        CDialog::OnTimer(id);
    }
}

void CConfigDlg::HideOutline() {
    KillTimer(TIMER_OUTLINE);
    m_outline.reset();
}

// The dialog steps aside while the user drags, so that it covers nothing of the target. The
// edits change only for a real rectangle on another application's window; like typed values,
// they reach the settings with OK.
void CConfigDlg::OnPick() {
    HideOutline();
    ShowWindow(false);
    PickedDrag drag;
    std::string error;
    const bool dragged = Platform().PickDrag(drag, error);
    ShowWindow(true);
    if (!dragged) {
        if (!error.empty()) {
            AfxMessageBox("The rectangle could not be picked:\n\n" + error, MessageBoxIcon::Error);
        }
        return;
    }
    const int w = std::abs(drag.releaseX - drag.pressX);
    const int h = std::abs(drag.releaseY - drag.pressY);
    if (drag.window == kNoWindow || Platform().IsOwnWindow(drag.window) || w == 0 || h == 0) {
        return;
    }
    SetDlgItemText(IDC_X, FormatByPicture(std::min(drag.pressX, drag.releaseX), ""));
    SetDlgItemText(IDC_Y, FormatByPicture(std::min(drag.pressY, drag.releaseY), ""));
    SetDlgItemText(IDC_W, FormatByPicture(w, ""));
    SetDlgItemText(IDC_H, FormatByPicture(h, ""));
    m_showTarget = drag.window;
}

// The rectangle as the edits hold it now, typed or picked, before OK stores it.
void CConfigDlg::OnShow() {
    HideOutline();
    const int w = TextToInt(GetDlgItemText(IDC_W));
    const int h = TextToInt(GetDlgItemText(IDC_H));
    if (w < 1 || h < 1) {
        return;
    }
    m_outline = m_showTarget != kNoWindow
                    ? Platform().ShowOutline(m_showTarget, TextToInt(GetDlgItemText(IDC_X)),
                                             TextToInt(GetDlgItemText(IDC_Y)), w, h)
                    : nullptr;
    if (!m_outline) {
        AfxMessageBox("There is no window to show the rectangle on: activate the window to "
                      "capture, then open Cfg again, or press Pick.");
        return;
    }
    SetTimer(TIMER_OUTLINE, kOutlineShownMs);
}
