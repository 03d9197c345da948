/*
 * Keeps the desktop pointer the whole program shares, and turns window ids into text and back.
 * SetDesktop has to run before the first Desktop() call, which otherwise aborts; the pointer is
 * not owned here.
 */
#include "desktop/Desktop.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {
IDesktop* g_desktop = nullptr;
}

IDesktop& Desktop() {
    if (g_desktop == nullptr) {
        std::fputs("layercopier: no desktop installed\n", stderr);
        std::abort();
    }
    return *g_desktop;
}

void SetDesktop(IDesktop* desktop) {
    g_desktop = desktop;
}

std::string IDesktop::WindowIdText(WindowId window) {
    // A 64-bit id needs 19 bytes at most: "0x", 16 digits and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(window));
    return text;
}

bool ParseWindowId(const std::string& text, WindowId& window) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::size_t digitsFrom = hex ? 2 : 0;
    if (text.size() == digitsFrom || text.size() - digitsFrom > 20) {
        return false;
    }
    // Checking the digits first keeps out the signs and spaces strtoull accepts; "-1" would
    // otherwise wrap to a huge id.
    for (std::size_t i = digitsFrom; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (hex ? std::isxdigit(c) == 0 : std::isdigit(c) == 0) {
            return false;
        }
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str() + digitsFrom, &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || value == 0) {
        return false;
    }
    window = value;
    return true;
}
