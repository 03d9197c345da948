/*
 * Leaves the conversion, and its fallback to unchanged text, to AnsiToUtf8.
 */
#include "base/TextToUtf8.h"

#include "base/win32/Win32Text.h"

std::string TextToUtf8(const std::string& text) {
    return AnsiToUtf8(text);
}
