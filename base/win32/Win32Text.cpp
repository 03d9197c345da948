#include "base/win32/Win32Text.h"

#include <vector>

std::string LastErrorReason(const char* what) {
    const DWORD code = GetLastError();
    return code != ERROR_SUCCESS ? SystemMessage(code) : std::string(what) + " failed";
}

std::string WindowTextOf(HWND window) {
    if (!IsWindow(window)) {
        return {};
    }
    // The length is a hint only: the title may change between the two calls.
    std::vector<char> buffer(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 64);
    for (;;) {
        const int copied = GetWindowTextA(window, buffer.data(), static_cast<int>(buffer.size()));
        if (copied < 0) {
            return {};
        }
        if (static_cast<std::size_t>(copied) + 1 < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(copied));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string AnsiToUtf8(const std::string& text) {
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

std::string ModuleFileName() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD copied =
            GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (copied == 0) {
            return {};
        }
        // A cut path fills the whole buffer.
        if (copied < buffer.size()) {
            return std::string(buffer.data(), copied);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string CurrentDirectory() {
    for (;;) {
        const DWORD needed = GetCurrentDirectoryA(0, nullptr); // with the terminating zero
        if (needed == 0) {
            return {};
        }
        std::vector<char> buffer(needed);
        const DWORD copied = GetCurrentDirectoryA(needed, buffer.data());
        if (copied == 0) {
            return {};
        }
        if (copied < needed) {
            return std::string(buffer.data(), copied);
        }
        // The directory changed between the calls and grew: ask again.
    }
}
