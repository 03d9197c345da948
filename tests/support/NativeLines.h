// Settings files end their lines as the system's own programs do: "\r\n" on Windows, "\n"
// elsewhere. Tests write their expected texts with "\n" and pass them through NativeLines.
#pragma once

#include <string>
#include <string_view>

inline std::string NativeLines(std::string_view text) {
#ifdef _WIN32
    std::string native;
    for (const char c : text) {
        if (c == '\n') {
            native += '\r';
        }
        native += c;
    }
    return native;
#else
    return std::string(text);
#endif
}
