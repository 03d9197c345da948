/*
 * Wraps Win32 calls that fill caller-sized buffers, so that no text is cut. Titles and the module
 * path are read into a buffer that doubles until the result clearly fits, while conversions and
 * the current directory ask for the size first. ANSI text reaches UTF-8 by way of UTF-16. Apart
 * from AnsiToUtf8 and LastErrorReason, failure gives an empty string.
 */
#include "base/win32/Win32Text.h"

#include <vector>

std::string LastErrorReason(const char* what) {
    // Read before anything else here, since a later system call could overwrite the code.
    const DWORD code = GetLastError();
    return code != ERROR_SUCCESS ? SystemMessage(code) : std::string(what) + " failed";
}

namespace {
// The whole title through GetWindowTextA or GetWindowTextW: the length is a hint only, since
// the title may change between the two calls.
template <typename Char, typename Length, typename Get>
std::basic_string<Char> WholeTitle(HWND window, Length length, Get get) {
    if (!IsWindow(window)) {
        return {};
    }
    // The spare 64 hold the terminating zero and let the title grow a little before a second read
    // is needed.
    std::vector<Char> buffer(static_cast<std::size_t>(length(window)) + 64);
    for (;;) {
        const int copied = get(window, buffer.data(), static_cast<int>(buffer.size()));
        if (copied < 0) {
            return {};
        }
        // A cut title fills all but the zero's place, so only a shorter one is surely whole. With
        // length 10 the buffer is 74: 72 copied is accepted, 73 doubles it to 148.
        if (static_cast<std::size_t>(copied) + 1 < buffer.size()) {
            return std::basic_string<Char>(buffer.data(), static_cast<std::size_t>(copied));
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Text in a code page as UTF-16; empty when it cannot be converted.
std::wstring ToWide(UINT codePage, const std::string& text) {
    // The limit keeps the cast to int in range; the API also treats a size of 0 as an error.
    if (text.empty() || text.size() > 0x3FFFFFFF) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    // A first call without output only measures. As the size is explicit, no terminating zero is
    // counted.
    const int wide = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (wide <= 0) {
        return {};
    }
    std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
    if (MultiByteToWideChar(codePage, 0, text.data(), size, utf16.data(), wide) != wide) {
        return {};
    }
    return utf16;
}
} // namespace

std::string WindowTextOf(HWND window) {
    return WholeTitle<char>(window, GetWindowTextLengthA, GetWindowTextA);
}

std::string WindowTitleUtf8Of(HWND window) {
    return WideToUtf8(WholeTitle<wchar_t>(window, GetWindowTextLengthW, GetWindowTextW));
}

std::string WideToUtf8(const std::wstring& text) {
    if (text.empty() || text.size() > 0x3FFFFFFF) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), bytes, nullptr, nullptr) !=
        bytes) {
        return {};
    }
    return utf8;
}

std::wstring Utf8ToWide(const std::string& text) {
    return ToWide(CP_UTF8, text);
}

std::string AnsiToUtf8(const std::string& text) {
    const std::string utf8 = WideToUtf8(ToWide(CP_ACP, text));
    // Empty means either failure or empty input, and returning the input suits both.
    return utf8.empty() ? text : utf8;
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
        // Success leaves out the zero, while a too small buffer reports the size needed with it:
        // for needed 20, 19 is success and 31 means try again.
        if (copied < needed) {
            return std::string(buffer.data(), copied);
        }
        // The directory changed between the calls and grew: ask again.
    }
}
