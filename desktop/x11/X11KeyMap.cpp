#include "desktop/x11/X11KeyMap.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <memory>

#include "base/Types.h"
#include "desktop/x11/X11ErrorTrap.h"

namespace {
using ModifierMap = std::unique_ptr<XModifierKeymap, int (*)(XModifierKeymap*)>;

struct KeyboardDescFree {
    void operator()(XkbDescPtr xkb) const { XkbFreeKeyboard(xkb, 0, True); }
};
using KeyboardDesc = std::unique_ptr<XkbDescRec, KeyboardDescFree>;

// Where the server has no XKB: the core map, whose first group is the only one.
KeyStroke FirstGroupStrokeOf(Display* display, KeySym symbol) {
    // XKeysymToKeycode looks at every key's first level before any other.
    const KeyCode found = XKeysymToKeycode(display, symbol);
    if (found == 0) {
        return {};
    }
    if (XkbKeycodeToKeysym(display, found, 0, 0) == symbol) {
        return {found, false};
    }
    if (XkbKeycodeToKeysym(display, found, 0, 1) == symbol) {
        return {found, true};
    }
    return {};
}

ModifierMap ReadModifierMap(Display* display) {
    return ModifierMap(XGetModifierMapping(display), XFreeModifiermap);
}

// The state bit of the modifier slot that holds the key; 0 when none does.
unsigned StateBitOf(const XModifierKeymap& map, KeyCode code) {
    for (int i = 0; i < 8 * map.max_keypermod; ++i) {
        if (map.modifiermap[i] == code) {
            return 1u << (i / map.max_keypermod);
        }
    }
    return 0;
}
} // namespace

KeyStroke StrokeOf(Display* display, KeySym symbol) {
    if (symbol == NoSymbol) {
        return {};
    }
    // The server's map as it is now (a spare keycode bound a moment ago included), and the group
    // a key pressed now would be read in.
    const KeyboardDesc xkb(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
    XkbStateRec state{};
    if (!xkb || XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return FirstGroupStrokeOf(display, symbol);
    }
    const unsigned group = XkbBuildCoreState(0, state.group);
    // Every key's own level before any Shift level, as XKeysymToKeycode looks.
    for (const bool shift : {false, true}) {
        for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
            unsigned consumed = 0;
            KeySym typed = NoSymbol;
            if (XkbTranslateKeyCode(xkb.get(), static_cast<KeyCode>(code),
                                    group | (shift ? ShiftMask : 0), &consumed, &typed) &&
                typed == symbol) {
                return {static_cast<KeyCode>(code), shift, state.group};
            }
        }
    }
    // Typed only at a further level (AltGr), or not in this group: none that a chord could press.
    return {};
}

bool ModifierKeysOf(Display* display, std::uint8_t modifiers, std::vector<KeyCode>& keys,
                    unsigned& state, std::string& error) {
    keys.clear();
    state = 0;
    if (modifiers == 0) {
        return true;
    }
    const ModifierMap map = ReadModifierMap(display);
    // The left key of each, and the usual state bit where the map does not say.
    const struct {
        std::uint8_t bit;
        KeySym symbol;
        KeySym other;
        unsigned usual;
    } kKeys[] = {
        {kModCtrl, XK_Control_L, XK_Control_R, ControlMask},
        {kModShift, XK_Shift_L, XK_Shift_R, ShiftMask},
        {kModAlt, XK_Alt_L, XK_Meta_L, Mod1Mask},
        {kModSuper, XK_Super_L, XK_Super_R, Mod4Mask},
    };
    for (const auto& key : kKeys) {
        if ((modifiers & key.bit) == 0) {
            continue;
        }
        KeyCode code = StrokeOf(display, key.symbol).code;
        if (code == 0) {
            code = StrokeOf(display, key.other).code;
        }
        if (code == 0) {
            error = std::string("the keyboard map has no key for ") + XKeysymToString(key.symbol);
            return false;
        }
        keys.push_back(code);
        const unsigned bit = map ? StateBitOf(*map, code) : 0;
        state |= bit != 0 ? bit : key.usual;
    }
    return true;
}

std::vector<KeyCode> HeldModifierKeys(Display* display) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const ModifierMap map = ReadModifierMap(display);
    std::vector<KeyCode> held;
    if (!map) {
        return held;
    }
    for (int i = 0; i < 8 * map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[i];
        const bool down = (keys[code / 8] >> (code % 8)) & 1;
        const KeySym symbol = XkbKeycodeToKeysym(display, code, 0, 0);
        const bool lock = i / map->max_keypermod == LockMapIndex || symbol == XK_Num_Lock ||
                          symbol == XK_Scroll_Lock;
        if (code != 0 && down && !lock && std::find(held.begin(), held.end(), code) == held.end()) {
            held.push_back(code);
        }
    }
    return held;
}

SpareKeyBindings::~SpareKeyBindings() {
    ReleaseAll();
}

KeyCode SpareKeyBindings::Bind(KeySym symbol, std::string& error) {
    for (const Binding& binding : m_bindings) {
        if (binding.symbol == symbol) {
            return binding.code;
        }
    }
    int low = 0;
    int high = 0;
    XDisplayKeycodes(m_display, &low, &high);
    int perCode = 0;
    const std::unique_ptr<KeySym, int (*)(void*)> map(
        XGetKeyboardMapping(m_display, static_cast<KeyCode>(low), high - low + 1, &perCode), XFree);
    KeyCode spare = 0;
    for (int code = high; map && code >= low && spare == 0; --code) {
        const KeySym* symbols = map.get() + static_cast<std::size_t>(code - low) * perCode;
        const bool empty =
            std::all_of(symbols, symbols + perCode, [](KeySym s) { return s == NoSymbol; });
        const bool ours = std::any_of(m_bindings.begin(), m_bindings.end(),
                                      [code](const Binding& b) { return b.code == code; });
        if (empty && !ours) {
            spare = static_cast<KeyCode>(code);
        }
    }
    if (spare == 0) {
        error = "the keyboard map has no key for " +
                std::string(XKeysymToString(symbol) ? XKeysymToString(symbol) : "the key") +
                " and no spare key to give it";
        return 0;
    }
    // Both levels, so that a held Shift changes nothing.
    KeySym both[] = {symbol, symbol};
    X11ErrorTrap trap(m_display);
    XChangeKeyboardMapping(m_display, spare, 2, both, 1);
    XSync(m_display, False);
    if (trap.Failed()) {
        error = "the X server refused to map a spare key";
        return 0;
    }
    m_bindings.push_back({spare, symbol});
    return spare;
}

void SpareKeyBindings::ReleaseAll() {
    if (m_bindings.empty()) {
        return;
    }
    X11ErrorTrap trap(m_display);
    for (const Binding& binding : m_bindings) {
        KeySym none[] = {NoSymbol};
        XChangeKeyboardMapping(m_display, binding.code, 1, none, 1);
    }
    m_bindings.clear();
    // The map is back before anyone reads it again (another run's first key, or the exit).
    XSync(m_display, False);
}
