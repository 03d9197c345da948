// Text as this system's windows and paths hold it, in UTF-8: Windows' ANSI code page converted,
// and the same text where the system holds UTF-8 already.
#pragma once

#include <string>

// A text that cannot be converted comes back as it is.
std::string SystemTextToUtf8(const std::string& text);
