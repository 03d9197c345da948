/*
 * Builds the information box's text as one string: title, purpose, usage, then credits. The user
 * interface credit is chosen when the program is compiled, the PDF and OCR credits when the
 * function runs, so the list follows what PdfAvailable and OcrAvailable answer at that call.
 */
#include "capture/InformationText.h"

#include "document/Ocr.h"
#include "document/PdfDocument.h"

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
    // Each credit below ends its own line, so one left out leaves no gap.
    text += "Credits:\n";
#ifdef _WIN32
    text += "Windows user interface and screen capture through the Win32 API.\n";
#else
    text +=
        "FLTK, the Fast Light Toolkit, by Bill Spitzak and others; Xlib by the X.Org Foundation.\n";
#endif
    // The image library credits depend on neither the platform nor the two checks below.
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
