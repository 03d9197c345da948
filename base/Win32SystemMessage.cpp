/*
 * Lets the system allocate and format the message, copies it, then trims the line end.
 */
#include "base/Win32SystemMessage.h"

#include <windows.h>

std::string SystemMessage(unsigned long code) {
    char* buffer = nullptr;
    // With no arguments passed, inserts such as %1 must stay as text.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        text.assign(buffer, length);
    }
    if (buffer != nullptr) {
        // The system allocated this buffer with LocalAlloc.
        LocalFree(buffer);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text.empty() ? "error " + std::to_string(code) : text;
}
