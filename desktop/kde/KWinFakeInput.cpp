/*
 * Sends key presses and clicks to KWin through its fake-input Wayland protocol. Open prepares an
 * xkb keymap, connects to the compositor and binds the fake-input global that the registry
 * announces. SendKey then looks a keysym up in that keymap with EvdevKeyFor, wraps the key in its
 * modifiers and sends the events; it and Click end with Flush, which waits for the compositor.
 * Both need an Open that succeeded, while HasKey needs just the keymap.
 */
#include "desktop/kde/KWinFakeInput.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

#include "base/Types.h"
#include "fake-input-client-protocol.h"

namespace {
// xkb keycodes are evdev codes plus 8.
constexpr std::uint32_t kXkbEvdevOffset = 8;
constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;

// The modifier bits with the evdev codes of their left keys, in the order they go down.
struct ModifierKey {
    std::uint8_t bit;
    std::uint32_t code;
};
constexpr ModifierKey kModifierKeys[] = {{kModCtrl, KEY_LEFTCTRL},
                                         {kModShift, KEY_LEFTSHIFT},
                                         {kModAlt, KEY_LEFTALT},
                                         {kModSuper, KEY_LEFTMETA}};

} // namespace

// Searches the first layout at levels 0 and 1, the plain and the shifted one. With a US layout,
// "a" is found at level 0 on xkb key 38, giving evdev code 30; "A" is found at level 1 on the same
// key, with `shifted` set. On failure the outputs are left untouched.
bool EvdevKeyFor(xkb_keymap* keymap, std::uint32_t keysym, std::uint32_t& code, bool& shifted) {
    const xkb_keycode_t last = xkb_keymap_max_keycode(keymap);
    // The plain level first: a key that types it unshifted wins over a shifted one.
    for (xkb_level_index_t level = 0; level < 2; ++level) {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
            // Keycodes below 8 would wrap around in the unsigned subtraction further down, and
            // keys without this level have nothing to compare.
            if (key < kXkbEvdevOffset || xkb_keymap_num_levels_for_key(keymap, key, 0) <= level) {
                continue;
            }
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
            // A key that yields several keysyms at once is no match, since pressing it would type
            // more than was asked for.
            if (count == 1 && syms[0] == keysym) {
                code = key - kXkbEvdevOffset;
                shifted = level == 1;
                return true;
            }
        }
    }
    return false;
}

// Works after an Open that stopped halfway. The proxies are destroyed before the connection they
// belong to, and the flush pushes out requests still in the buffer.
KWinFakeInput::~KWinFakeInput() {
    if (m_input != nullptr) {
        org_kde_kwin_fake_input_destroy(m_input);
    }
    if (m_registry != nullptr) {
        wl_registry_destroy(m_registry);
    }
    if (m_display != nullptr) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
    xkb_keymap_unref(m_keymap);
    xkb_context_unref(m_context);
}

void KWinFakeInput::Global(void* data, wl_registry* registry, std::uint32_t name,
                           const char* interface, std::uint32_t version) {
    auto* self = static_cast<KWinFakeInput*>(data);
    // Runs during the roundtrip in Open. Binding asks for exactly version 4, even when more is
    // offered, because keyboard_key came with that version.
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        self->m_input = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}

bool KWinFakeInput::Open(std::string& error) {
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Null names: the XKB_DEFAULT_* variables, else xkbcommon's own defaults, as KWin takes them
    // when the user set no layout.
    m_keymap = m_context != nullptr
                   ? xkb_keymap_new_from_names(m_context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                   : nullptr;
    if (m_keymap == nullptr) {
        error = "xkbcommon could not make the default keymap";
        return false;
    }
    m_display = wl_display_connect(nullptr);
    if (m_display == nullptr) {
        error = "no Wayland compositor (WAYLAND_DISPLAY)";
        return false;
    }
    static const wl_registry_listener listener = {&KWinFakeInput::Global,
                                                  &KWinFakeInput::GlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    if (m_registry == nullptr || wl_registry_add_listener(m_registry, &listener, this) != 0 ||
        wl_display_roundtrip(m_display) < 0) {
        error = "the Wayland compositor did not list its globals";
        return false;
    }
    // The roundtrip has delivered the initial globals by now, so a null here means that no
    // suitable one was offered.
    if (m_input == nullptr) {
        m_refused = true;
        error = "KWin does not offer this program fake input (org_kde_kwin_fake_input, version 4)";
        return false;
    }
    // Must precede the first key or click; the strings name the program and its purpose to KWin.
    org_kde_kwin_fake_input_authenticate(m_input, "Layercopier", "Presses the keys of a run");
    return Flush(error);
}

bool KWinFakeInput::Key(std::uint32_t evdevCode, bool pressed) {
    org_kde_kwin_fake_input_keyboard_key(m_input, evdevCode, pressed ? kPressed : kReleased);
    return true;
}

bool KWinFakeInput::Flush(std::string& error) {
    // A roundtrip returns once the compositor has handled the earlier requests. A broken
    // connection therefore shows here, not in Key, which merely queues its request.
    if (wl_display_roundtrip(m_display) < 0) {
        error = "the connection to the Wayland compositor broke";
        return false;
    }
    return true;
}

bool KWinFakeInput::HasKey(std::uint32_t keysym) const {
    std::uint32_t code = 0;
    bool shifted = false;
    return EvdevKeyFor(m_keymap, keysym, code, shifted);
}

bool KWinFakeInput::SendKey(std::uint32_t keysym, std::uint8_t modifiers, std::string& error) {
    std::uint32_t code = 0;
    bool shifted = false;
    if (!EvdevKeyFor(m_keymap, keysym, code, shifted)) {
        error = "the keyboard has no key for this keysym";
        return false;
    }
    // The key's own Shift joins the requested modifiers. "A" with kModCtrl goes out as Ctrl down,
    // Shift down, key down and up, Shift up, Ctrl up.
    if (shifted) {
        modifiers |= kModShift;
    }
    for (const ModifierKey& modifier : kModifierKeys) {
        if ((modifiers & modifier.bit) != 0) {
            Key(modifier.code, true);
        }
    }
    Key(code, true);
    Key(code, false);
    // Released in the reverse order, as with nested presses, and from the same bits, so no
    // modifier stays held.
    for (auto it = std::rbegin(kModifierKeys); it != std::rend(kModifierKeys); ++it) {
        if ((modifiers & it->bit) != 0) {
            Key(it->code, false);
        }
    }
    return Flush(error);
}

bool KWinFakeInput::Click(int x, int y, std::string& error) {
    // Wayland's fixed-point numbers have 8 fractional bits, so 100 is sent as 25600.
    org_kde_kwin_fake_input_pointer_motion_absolute(m_input, wl_fixed_from_int(x),
                                                    wl_fixed_from_int(y));
    org_kde_kwin_fake_input_button(m_input, BTN_LEFT, kPressed);
    org_kde_kwin_fake_input_button(m_input, BTN_LEFT, kReleased);
    return Flush(error);
}
