#include "desktop/win32/Win32KeyNames.h"

#include "base/Types.h"

namespace {
struct KeysymKey {
    std::uint32_t keysym;
    UINT code;
    bool extended;
};

// clang-format off
constexpr KeysymKey kKeys[] = {
    // Navigation and editing (XK_Home...), beside the keypad: extended keys.
    {0xff50, VK_HOME, true},   {0xff51, VK_LEFT, true},
    {0xff52, VK_UP, true},     {0xff53, VK_RIGHT, true},
    {0xff54, VK_DOWN, true},   {0xff55, VK_PRIOR, true},
    {0xff56, VK_NEXT, true},   {0xff57, VK_END, true},
    {0xff63, VK_INSERT, true}, {0xffff, VK_DELETE, true},
    {0xff08, VK_BACK, false},  {0xff09, VK_TAB, false},
    {0xff0d, VK_RETURN, false}, {0xff1b, VK_ESCAPE, false},
    {0xff13, VK_PAUSE, false}, {0xff61, VK_SNAPSHOT, true},
    {0xff67, VK_APPS, true},   {0x0020, VK_SPACE, false},
    // The keypad: its digits and operators, and its keys with Num Lock off.
    {0xff80, VK_SPACE, false}, {0xff89, VK_TAB, false},
    {0xff8d, VK_RETURN, true}, {0xff95, VK_HOME, false},
    {0xff96, VK_LEFT, false},  {0xff97, VK_UP, false},
    {0xff98, VK_RIGHT, false}, {0xff99, VK_DOWN, false},
    {0xff9a, VK_PRIOR, false}, {0xff9b, VK_NEXT, false},
    {0xff9c, VK_END, false},   {0xff9d, VK_CLEAR, false},
    {0xff9e, VK_INSERT, false}, {0xff9f, VK_DELETE, false},
    {0xffaa, VK_MULTIPLY, false}, {0xffab, VK_ADD, false},
    {0xffac, VK_SEPARATOR, false}, {0xffad, VK_SUBTRACT, false},
    {0xffae, VK_DECIMAL, false}, {0xffaf, VK_DIVIDE, true},
};
// clang-format on

// The character a keysym types: Latin-1 keysyms are their code points, and Unicode keysyms
// (0x01000000 + the code point) beyond them; 0 for the other keysyms, and for characters beyond the
// Basic Multilingual Plane, which VkKeyScanEx cannot look up.
wchar_t CharacterOfKeysym(std::uint32_t keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) {
        return static_cast<wchar_t>(keysym);
    }
    // The currency signs (EuroSign...) keep their code points as keysyms.
    if (keysym >= 0x20a0 && keysym <= 0x20ac) {
        return static_cast<wchar_t>(keysym);
    }
    if (keysym >= 0x01000020 && keysym <= 0x0100ffff) {
        const std::uint32_t character = keysym - 0x01000000;
        const bool surrogate = character >= 0xd800 && character <= 0xdfff;
        return surrogate ? 0 : static_cast<wchar_t>(character);
    }
    return 0;
}
} // namespace

KeyboardLayout KeyboardLayoutOf(HWND window) {
    const DWORD thread = window != nullptr ? GetWindowThreadProcessId(window, nullptr) : 0;
    const HKL layout = GetKeyboardLayout(thread);
    return [layout](wchar_t character) { return VkKeyScanExW(character, layout); };
}

std::optional<VirtualKey> VirtualKeyOfKeysym(std::uint32_t keysym, const KeyboardLayout& layout) {
    for (const KeysymKey& key : kKeys) {
        if (key.keysym == keysym) {
            return VirtualKey{key.code, 0, key.extended};
        }
    }
    // F1 to F24.
    if (keysym >= 0xffbe && keysym <= 0xffd5) {
        return VirtualKey{VK_F1 + (keysym - 0xffbe), 0, false};
    }
    // The keypad's digits.
    if (keysym >= 0xffb0 && keysym <= 0xffb9) {
        return VirtualKey{VK_NUMPAD0 + (keysym - 0xffb0), 0, false};
    }
    const wchar_t character = CharacterOfKeysym(keysym);
    if (character == 0) {
        return std::nullopt;
    }
    const SHORT scan = layout(character);
    const auto code = static_cast<UINT>(scan & 0xff);
    const auto state = static_cast<unsigned>((scan >> 8) & 0xff);
    // -1 is no key; the other shift states (Hankaku, the layouts' own) cannot be held here.
    if (scan == -1 || code == 0 || code == 0xff || (state & ~7u) != 0) {
        return std::nullopt;
    }
    const std::uint8_t modifiers = ((state & 1) != 0 ? kModShift : 0) |
                                   ((state & 2) != 0 ? kModCtrl : 0) |
                                   ((state & 4) != 0 ? kModAlt : 0);
    return VirtualKey{code, modifiers, false};
}
