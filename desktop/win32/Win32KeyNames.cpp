#include "desktop/win32/Win32KeyNames.h"

namespace {
struct KeysymKey {
    std::uint32_t keysym;
    UINT code;
    bool shift;
    bool extended;
};

// clang-format off
constexpr KeysymKey kKeys[] = {
    // Navigation and editing (XK_Home...), beside the keypad: extended keys.
    {0xff50, VK_HOME, false, true},   {0xff51, VK_LEFT, false, true},
    {0xff52, VK_UP, false, true},     {0xff53, VK_RIGHT, false, true},
    {0xff54, VK_DOWN, false, true},   {0xff55, VK_PRIOR, false, true},
    {0xff56, VK_NEXT, false, true},   {0xff57, VK_END, false, true},
    {0xff63, VK_INSERT, false, true}, {0xffff, VK_DELETE, false, true},
    {0xff08, VK_BACK, false, false},  {0xff09, VK_TAB, false, false},
    {0xff0d, VK_RETURN, false, false}, {0xff1b, VK_ESCAPE, false, false},
    {0xff13, VK_PAUSE, false, false}, {0xff61, VK_SNAPSHOT, false, true},
    {0xff67, VK_APPS, false, true},   {0x0020, VK_SPACE, false, false},
    // The keypad: its digits and operators, and its keys with Num Lock off.
    {0xff80, VK_SPACE, false, false}, {0xff89, VK_TAB, false, false},
    {0xff8d, VK_RETURN, false, true}, {0xff95, VK_HOME, false, false},
    {0xff96, VK_LEFT, false, false},  {0xff97, VK_UP, false, false},
    {0xff98, VK_RIGHT, false, false}, {0xff99, VK_DOWN, false, false},
    {0xff9a, VK_PRIOR, false, false}, {0xff9b, VK_NEXT, false, false},
    {0xff9c, VK_END, false, false},   {0xff9d, VK_CLEAR, false, false},
    {0xff9e, VK_INSERT, false, false}, {0xff9f, VK_DELETE, false, false},
    {0xffaa, VK_MULTIPLY, false, false}, {0xffab, VK_ADD, false, false},
    {0xffac, VK_SEPARATOR, false, false}, {0xffad, VK_SUBTRACT, false, false},
    {0xffae, VK_DECIMAL, false, false}, {0xffaf, VK_DIVIDE, false, true},
    // The punctuation of a US layout, unshifted and shifted.
    {0x003b, VK_OEM_1, false, false}, {0x003a, VK_OEM_1, true, false},      // ; :
    {0x003d, VK_OEM_PLUS, false, false}, {0x002b, VK_OEM_PLUS, true, false}, // = +
    {0x002c, VK_OEM_COMMA, false, false}, {0x003c, VK_OEM_COMMA, true, false}, // , <
    {0x002d, VK_OEM_MINUS, false, false}, {0x005f, VK_OEM_MINUS, true, false}, // - _
    {0x002e, VK_OEM_PERIOD, false, false}, {0x003e, VK_OEM_PERIOD, true, false}, // . >
    {0x002f, VK_OEM_2, false, false}, {0x003f, VK_OEM_2, true, false},      // / ?
    {0x0060, VK_OEM_3, false, false}, {0x007e, VK_OEM_3, true, false},      // ` ~
    {0x005b, VK_OEM_4, false, false}, {0x007b, VK_OEM_4, true, false},      // [ {
    {0x005c, VK_OEM_5, false, false}, {0x007c, VK_OEM_5, true, false},      // \ |
    {0x005d, VK_OEM_6, false, false}, {0x007d, VK_OEM_6, true, false},      // ] }
    {0x0027, VK_OEM_7, false, false}, {0x0022, VK_OEM_7, true, false},      // ' "
    // The digits' shifted characters: ! @ # $ % ^ & * ( )
    {0x0021, '1', true, false}, {0x0040, '2', true, false}, {0x0023, '3', true, false},
    {0x0024, '4', true, false}, {0x0025, '5', true, false}, {0x005e, '6', true, false},
    {0x0026, '7', true, false}, {0x002a, '8', true, false}, {0x0028, '9', true, false},
    {0x0029, '0', true, false},
};
// clang-format on
} // namespace

std::optional<VirtualKey> VirtualKeyOfKeysym(std::uint32_t keysym) {
    // Letters: the virtual key is the capital; the capital's keysym needs Shift.
    if (keysym >= 'a' && keysym <= 'z') {
        return VirtualKey{keysym - 'a' + 'A', false, false};
    }
    if (keysym >= 'A' && keysym <= 'Z') {
        return VirtualKey{keysym, true, false};
    }
    if (keysym >= '0' && keysym <= '9') {
        return VirtualKey{keysym, false, false};
    }
    // F1 to F24.
    if (keysym >= 0xffbe && keysym <= 0xffd5) {
        return VirtualKey{VK_F1 + (keysym - 0xffbe), false, false};
    }
    // The keypad's digits.
    if (keysym >= 0xffb0 && keysym <= 0xffb9) {
        return VirtualKey{VK_NUMPAD0 + (keysym - 0xffb0), false, false};
    }
    for (const KeysymKey& key : kKeys) {
        if (key.keysym == keysym) {
            return VirtualKey{key.code, key.shift, key.extended};
        }
    }
    return std::nullopt;
}
