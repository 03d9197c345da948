// X's keysym names with their values, as XStringToKeysym reads them, without Xlib: the
// Windows build reads key names alike. base/KeysymNames.cpp is made by
// scripts/gen-keysym-names from X's headers.
#pragma once

#include <cstdint>
#include <span>

struct KeysymName {
    const char* name;
    std::uint32_t value;
};

// Every name, sorted byte by byte; a value may have several names (Next and Page_Down).
std::span<const KeysymName> KeysymNames();
