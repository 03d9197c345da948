// Text as this system's windows and paths hold it, in UTF-8: Windows holds the ANSI code page,
// other systems hold UTF-8 already and the text comes back as it is.
#pragma once

#include <string>

std::string TextToUtf8(const std::string& text);
