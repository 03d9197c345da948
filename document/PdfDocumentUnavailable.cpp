// A build without the PDF library: no document can be written.
#include "document/PdfDocument.h"

bool WritePdf(const PdfContent&, const std::string&, const PageWritten&, std::string& error) {
    error = "this build of the program cannot write PDF documents";
    return false;
}

bool PdfAvailable() {
    return false;
}
