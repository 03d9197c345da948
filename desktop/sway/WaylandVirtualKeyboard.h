// Keys for the focused window through virtual-keyboard-unstable-v1. The keyboard's keymap, made
// with xkbcommon, holds one key for each keysym sent so far; a keysym it lacks is added and the
// keymap sent again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct zwp_virtual_keyboard_v1;
struct xkb_context;
class WaylandConnection;

// Modifiers held around a key, as X's state bits name them.
enum KeyModifierMask : unsigned {
    kXModShift = 1u << 0,
    kXModControl = 1u << 2,
    kXModAlt = 1u << 3,   // Mod1
    kXModSuper = 1u << 6, // Mod4
};

class WaylandVirtualKeyboard {
public:
    explicit WaylandVirtualKeyboard(WaylandConnection& connection);
    ~WaylandVirtualKeyboard();
    WaylandVirtualKeyboard(const WaylandVirtualKeyboard&) = delete;
    WaylandVirtualKeyboard& operator=(const WaylandVirtualKeyboard&) = delete;

    // Makes the keyboard, with a keymap of the keys a run sends by default, so that windows
    // see a keyboard on the seat from now on (a headless seat has none): a window takes its
    // keyboard when the seat gains one, which would come too late for a key sent at once.
    bool Open(std::string& error);
    // Presses and releases the key of the X keysym value, the modifiers held meanwhile, to
    // whichever window has the keyboard focus. False with a reason when it could not be sent.
    bool SendKeysym(std::uint32_t keysym, unsigned modifiers, std::string& error);

private:
    bool Prepare(std::string& error);
    bool UploadKeymap(std::string& error);

    WaylandConnection& m_connection;
    xkb_context* m_context = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    std::vector<std::uint32_t> m_keysyms; // key i has the evdev code i + 1
    bool m_keymapSent = false;
    // Where the keymap put Shift, Control, Mod1 and Mod4, as masks of its own.
    std::uint32_t m_shift = 0, m_control = 0, m_alt = 0, m_super = 0;
};

// The keymap in xkb's text form with one key for each keysym, keycodes from 9 up.
std::string KeymapTextFor(const std::vector<std::uint32_t>& keysyms);
