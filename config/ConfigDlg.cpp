#include "config/ConfigDlg.h"

#include "app/CaptureApp.h"
#include "app/TextConversion.h"
#include "capture/FrameNaming.h"
#include "res/DialogTemplates.h"
#include "res/resource.h"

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
    return true;
}

void CConfigDlg::OnOK() {
    CCaptureApp& app = CaptureApp();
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
    CDialog::OnOK();
}
