#include "config/ConfigDlg.h"

#include <algorithm>
#include <cstdlib>

#include "base/Keys.h"
#include "base/TextConversion.h"
#include "config/KeySetting.h"
#include "document/Ocr.h"
#include "imaging/FrameNaming.h"
#include "res/DialogTemplates.h"
#include "res/resource.h"
#include "ui/WinApp.h"

namespace {
const char kNoKeyWords[] = "(none)";
// What the key fields offer; any other description may be typed.
const char* const kCommonKeys[] = {
    "Home",  "End",    "Page_Down", "Page_Up",  "Right", "Down",
    "space", "Return", "ctrl+Home", "ctrl+End", "g g",   "G",
};
} // namespace

CConfigDlg::CConfigDlg(CaptureSettings& settings, const Capabilities& can, IDesktop& desktop,
                       CWnd* parent)
    : CDialog(ConfigDialogTemplate(can), parent), m_settings(settings), m_can(can),
      m_desktop(desktop) {}

bool CConfigDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CaptureSettings& app = m_settings;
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
    CheckDlgButton(IDC_RUN_LOG, app.m_bRunLog != 0);
    // Before this dialog shows: the window the user had in front when pressing Cfg.
    m_showTarget = m_desktop.GetLastForeignWindow();
    // Where the desktop cannot do them (sway), the rectangle is typed.
    const bool canPick = m_can.pickAndShow;
    EnableDlgItem(IDC_PICK, canPick);
    EnableDlgItem(IDC_SHOW, canPick);

    const bool byPicture = app.m_nStopRule == STOP_RULE_PICTURE;
    CheckDlgButton(IDC_STOP_TITLE, !byPicture);
    CheckDlgButton(IDC_STOP_PICTURE, byPicture);
    // The first key's list begins with "none"; both then list the same common keys.
    AddListItem(IDC_FIRST_KEY, kNoKeyWords);
    for (const char* keys : kCommonKeys) {
        AddListItem(IDC_FIRST_KEY, keys);
        AddListItem(IDC_NEXT_KEY, keys);
    }
    SetDlgItemText(IDC_FIRST_KEY, MeansNoKey(app.m_sFirstKey) ? kNoKeyWords : app.m_sFirstKey);
    SetDlgItemText(IDC_NEXT_KEY, app.m_sNextKey);
    SetDlgItemText(IDC_MAX_FRAMES, FormatByPicture(app.m_nMaxFrames, ""));
    // The group Document is there only in a build that can make the document.
    if (m_can.pdf) {
        const bool searchable = app.m_nDocument == DOCUMENT_SEARCHABLE_PDF && m_can.ocr;
        const bool pdf = app.m_nDocument == DOCUMENT_PDF ||
                         (app.m_nDocument == DOCUMENT_SEARCHABLE_PDF && !m_can.ocr);
        CheckDlgButton(IDC_DOC_NONE, !searchable && !pdf);
        CheckDlgButton(IDC_DOC_PDF, pdf);
        if (m_can.ocr) {
            CheckDlgButton(IDC_DOC_SEARCHABLE, searchable);
            SetDlgItemText(IDC_OCR_LANG, app.m_sOcrLang);
        }
    }
    return true;
}

// Keys that do not read keep the dialog open, with every setting as it was, so that the user
// can mend what was typed.
void CConfigDlg::OnOK() {
    const std::string firstText = GetDlgItemText(IDC_FIRST_KEY);
    const std::string nextText = GetDlgItemText(IDC_NEXT_KEY);
    KeySequence firstKeys, nextKeys;
    std::string error;
    if (!MeansNoKey(firstText) && !ReadKeySetting(firstText, m_can, firstKeys, error)) {
        AfxMessageBox("The first key \"" + firstText + "\" cannot be used: " + error + ".",
                      MessageBoxIcon::Error);
        return;
    }
    if (!ReadKeySetting(nextText, m_can, nextKeys, error)) {
        AfxMessageBox("The next key \"" + nextText + "\" cannot be used: " + error + ".",
                      MessageBoxIcon::Error);
        return;
    }
    CaptureSettings& app = m_settings;
    // The language names a data file, so only names joined by '+' are taken; the dialog stays
    // open, with nothing stored, until it is one.
    const std::string lang = m_can.ocr ? GetDlgItemText(IDC_OCR_LANG) : app.m_sOcrLang;
    if (!IsValidOcrLanguage(lang)) {
        AfxMessageBox("The document's language must be one or more names of Tesseract's "
                      "languages, joined by '+': eng, deu, eng+deu.",
                      MessageBoxIcon::Error);
        return;
    }
    app.m_sFirstKey = DescribeKeys(firstKeys);
    app.m_sNextKey = DescribeKeys(nextKeys);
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
    app.m_bRunLog = IsDlgButtonChecked(IDC_RUN_LOG) ? 1 : 0;
    app.m_nStopRule = IsDlgButtonChecked(IDC_STOP_PICTURE) ? STOP_RULE_PICTURE : STOP_RULE_TITLE;
    app.m_nMaxFrames = TextToInt(GetDlgItemText(IDC_MAX_FRAMES));
    if (m_can.pdf) {
        app.m_nDocument = m_can.ocr && IsDlgButtonChecked(IDC_DOC_SEARCHABLE)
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
    const bool dragged = m_desktop.PickDrag(drag, error);
    ShowWindow(true);
    if (!dragged) {
        if (!error.empty()) {
            AfxMessageBox("The rectangle could not be picked:\n\n" + error, MessageBoxIcon::Error);
        }
        return;
    }
    const int w = std::abs(drag.releaseX - drag.pressX);
    const int h = std::abs(drag.releaseY - drag.pressY);
    if (drag.window == kNoWindow || m_desktop.IsOwnWindow(drag.window) || w == 0 || h == 0) {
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
                    ? m_desktop.ShowOutline(m_showTarget, TextToInt(GetDlgItemText(IDC_X)),
                                            TextToInt(GetDlgItemText(IDC_Y)), w, h)
                    : nullptr;
    if (!m_outline) {
        AfxMessageBox("There is no window to show the rectangle on: activate the window to "
                      "capture, then open Cfg again, or press Pick.");
        return;
    }
    SetTimer(TIMER_OUTLINE, kOutlineShownMs);
}
