// The program's two dialog templates.
#pragma once

#include "ui/DialogTemplate.h"

const DialogTemplate& CaptureDialogTemplate(); // IDD_CAPTURE: the main window
const DialogTemplate& ConfigDialogTemplate();  // IDD_CONFIG: the configuration dialog
