// The Windows virtual key of an X keysym (base/Keys.h names keys by keysyms on every
// system). The keys people page with have fixed virtual keys; a character (a letter, a digit,
// punctuation) is typed as the keyboard layout types it: on a German layout plus is a key of
// its own and bracketright needs AltGr, on a French one the digits need Shift.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>

struct VirtualKey {
    UINT code = 0; // never 0 for a key that exists
    // The modifiers (kModShift, kModCtrl, kModAlt of base/Types.h) held to type the keysym:
    // Ctrl with Alt is AltGr.
    std::uint8_t modifiers = 0;
    // Sent with KEYEVENTF_EXTENDEDKEY: the navigation keys beside the keypad.
    bool extended = false;
};

// A keyboard layout as VkKeyScanEx reads it: for a character, the virtual key in the low byte
// and the shift state in the high byte (1 Shift, 2 Ctrl, 4 Alt); -1 where no key types it.
using KeyboardLayout = std::function<SHORT(wchar_t)>;

// The layout of the thread that owns the window, which reads its keys through it; this
// thread's layout for no window.
KeyboardLayout KeyboardLayoutOf(HWND window);

// nullopt for a keysym Windows has no key for, or the layout no key.
std::optional<VirtualKey> VirtualKeyOfKeysym(std::uint32_t keysym, const KeyboardLayout& layout);
