/*
 * Fills one record from the desktop and the document code, for dialogs to consult.
 */
#include "capture/BuildCapabilities.h"

#include "document/Ocr.h"
#include "document/PdfDocument.h"

Capabilities BuildCapabilities(IDesktop& desktop) {
    Capabilities can;
    can.canSendKey = [&desktop](const KeyChord& chord, std::string& error) {
        return desktop.CanSendKey(chord, error);
    };
    // Read once here, so later changes do not show, unlike the key check above.
    can.pdf = PdfAvailable();
    can.ocr = OcrAvailable();
    can.pickAndShow = desktop.CanPickAndShow();
    return can;
}
