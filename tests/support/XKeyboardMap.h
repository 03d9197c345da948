// The X server's whole keyboard map, as tests compare it before and after a program changed it.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

inline std::vector<KeySym> XKeyboardMap(Display* display) {
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
    if (map == nullptr) {
        return {};
    }
    std::vector<KeySym> all(map, map + static_cast<std::size_t>(high - low + 1) * perCode);
    XFree(map);
    return all;
}
