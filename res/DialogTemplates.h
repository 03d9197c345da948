// The program's two dialog templates.
#pragma once

#include "base/Capabilities.h"
#include "ui/DialogTemplate.h"

const DialogTemplate& CaptureDialogTemplate(); // IDD_CAPTURE: the main window
// IDD_CONFIG: the configuration dialog, with the group Document where a document can be made.
const DialogTemplate& ConfigDialogTemplate(const Capabilities& can);
