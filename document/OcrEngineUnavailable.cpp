// A build without the text recognition engine: no searchable document.
#include "document/Ocr.h"

bool RecognizeFrames(const OcrJob&, std::vector<PageWords>&, std::string& error) {
    error = "this build of the program cannot recognise text";
    return false;
}

bool OcrAvailable() {
    return false;
}
