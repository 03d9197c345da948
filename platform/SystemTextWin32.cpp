/*
 * Converts from the ANSI code page to UTF-8 by way of UTF-16, measuring each buffer before filling
 * it, and returns the input whenever a step fails.
 */
#include "platform/SystemText.h"

#include <windows.h>

#include <vector>

std::string SystemTextToUtf8(const std::string& text) {
    // The API rejects a zero length, and the cap keeps the cast to int in range.
    if (text.empty() || text.size() > 0x3FFFFFFF) {
        return text;
    }
    const int size = static_cast<int>(text.size());
    const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    if (wide <= 0) {
        return text;
    }
    std::vector<wchar_t> utf16(static_cast<std::size_t>(wide));
    if (MultiByteToWideChar(CP_ACP, 0, text.data(), size, utf16.data(), wide) != wide) {
        return text;
    }
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return text;
    }
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, utf8.data(), bytes, nullptr, nullptr) !=
        bytes) {
        return text;
    }
    return utf8;
}
