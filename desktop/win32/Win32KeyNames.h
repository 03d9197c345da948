// The Windows virtual key of an X keysym (base/Keys.h names keys by keysyms on every
// system): the keys people page with. Keys a US layout types with Shift (G, plus, question)
// say so, since a virtual key is the key, not the character.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

struct VirtualKey {
    UINT code = 0;      // never 0 for a key of the table
    bool shift = false; // Shift must be held to type the keysym
    // Sent with KEYEVENTF_EXTENDEDKEY: the navigation keys beside the keypad.
    bool extended = false;
};

// nullopt for a keysym Windows has no key for.
std::optional<VirtualKey> VirtualKeyOfKeysym(std::uint32_t keysym);
