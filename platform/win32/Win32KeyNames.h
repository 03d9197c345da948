// Keys named as X keysyms (Home, Page_Down, Left, space, a, 7, ...) and the Windows virtual-key
// codes of the same keys, so that both builds read one name alike.
#pragma once

#include <windows.h>

#include <string>

// The virtual-key code of a keysym name; 0 for a name of no key we know.
inline UINT VirtualKeyOfKeysymName(const std::string& name) {
    static const struct {
        const char* name;
        UINT key;
    } kNamed[] = {
        {"Home", VK_HOME},      {"End", VK_END},       {"Page_Up", VK_PRIOR}, {"Prior", VK_PRIOR},
        {"Page_Down", VK_NEXT}, {"Next", VK_NEXT},     {"Left", VK_LEFT},     {"Right", VK_RIGHT},
        {"Up", VK_UP},          {"Down", VK_DOWN},     {"space", VK_SPACE},   {"Return", VK_RETURN},
        {"Tab", VK_TAB},        {"Escape", VK_ESCAPE},
    };
    for (const auto& named : kNamed) {
        if (name == named.name) {
            return named.key;
        }
    }
    // Letters (keysyms a to z) and digits: the virtual key is the upper-case character.
    if (name.size() == 1) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') {
            return static_cast<UINT>(c - 'a' + 'A');
        }
        if (c >= '0' && c <= '9') {
            return static_cast<UINT>(c);
        }
    }
    return 0;
}
