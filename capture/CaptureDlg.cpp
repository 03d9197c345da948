#include "capture/CaptureDlg.h"

#include "res/DialogTemplates.h"

CCaptureDlg::CCaptureDlg(CWnd* parent) : CDialog(CaptureDialogTemplate(), parent) {}

bool CCaptureDlg::OnInitDialog() { return true; }
void CCaptureDlg::OnCancel() { CDialog::OnCancel(); }
void CCaptureDlg::OnCommand(int controlId) { CDialog::OnCommand(controlId); }
void CCaptureDlg::OnTimer(unsigned) {}
void CCaptureDlg::OnSysCommand(unsigned command, long param) { CDialog::OnSysCommand(command, param); }

void CCaptureDlg::OnStart() {}
void CCaptureDlg::OnCfg() {}
void CCaptureDlg::OnInfo() {}
void CCaptureDlg::PollForTarget() {}
void CCaptureDlg::EndRunOnFailedSave(const std::string&, const std::string&) {}
void CCaptureDlg::Step() {}
void CCaptureDlg::ToggleCollapsed() {}
