// The configuration dialog's template as this build's program makes it: with the group Document
// where the build makes documents.
#pragma once

#include "document/Ocr.h"
#include "document/PdfDocument.h"
#include "res/DialogTemplates.h"

inline const DialogTemplate& ThisBuildsConfigTemplate() {
    Capabilities can;
    can.pdf = PdfAvailable();
    can.ocr = OcrAvailable();
    return ConfigDialogTemplate(can);
}
