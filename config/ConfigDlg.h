// CConfigDlg: edits the rectangle, pause, output path, image type and quality of the settings
// record, and how a run ends: the stop rule, the first and next keys, the frame cap. OK stores
// every field at once, unchecked; Escape stores nothing.
#pragma once

#include "platform/Dialog.h"

class CConfigDlg : public CDialog {
public:
    explicit CConfigDlg(CWnd* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
};
