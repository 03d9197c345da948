/*
 * Types keysyms into the focused window through a virtual keyboard whose keymap is built as
 * needed. SendKeysym looks a keysym up in m_keysyms, adds it if absent, has UploadKeymap compile
 * and send the new keymap, then sends press and release. A keysym's position in that list fixes
 * its keycode, so the list and the keymap the compositor holds must agree before a key goes out;
 * m_keymapSent tracks this. Prepare comes first in both Open and SendKeysym, since the upload
 * needs its context and keyboard.
 */
#include "desktop/sway/WaylandVirtualKeyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "desktop/sway/WaylandConnection.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {
// xkb keycodes are evdev codes plus 8; code 0 is no key, so the first key is 9.
constexpr std::uint32_t kFirstXkbKeycode = 9;
// More keys than a keymap may hold (keycodes end at 255).
constexpr std::size_t kMaxKeys = 255 - kFirstXkbKeycode;

struct KeymapFree {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct FreeText {
    void operator()(char* text) const { std::free(text); }
};

// Turns a modifier's index in this keymap into its bit: index 0 gives mask 1, index 3 gives 8. A
// modifier the keymap lacks gives 0, which adds nothing to the held mask.
std::uint32_t MaskOf(xkb_keymap* keymap, const char* name) {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
    return index == XKB_MOD_INVALID ? 0 : (1u << index);
}

// Milliseconds on the steady clock, so setting the system time does not disturb them; the cast to
// 32 bits wraps after about 49.7 days.
std::uint32_t NowMs() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
} // namespace

// Writes two parallel lists, keycodes and symbols, joined by the key name. For the keysym a alone
// they are "<K1> = 9;" and "key <K1> { [ a, A ] };". Home has no capital, so its key gets a single
// level.
std::string KeymapTextFor(const std::vector<std::uint32_t>& keysyms) {
    std::string codes;
    std::string symbols;
    for (std::size_t i = 0; i < keysyms.size(); ++i) {
        const std::string key = "<K" + std::to_string(i + 1) + ">";
        codes += "    " + key + " = " + std::to_string(kFirstXkbKeycode + i) + ";\n";
        char name[64];
        // A keysym without a name is written as a hexadecimal number instead, so that it still has
        // a symbol entry.
        if (xkb_keysym_get_name(keysyms[i], name, sizeof name) < 0) {
            std::snprintf(name, sizeof name, "0x%08x", keysyms[i]);
        }
        // A letter gets its capital on the Shift level, as on a real keyboard.
        const xkb_keysym_t upper = xkb_keysym_to_upper(keysyms[i]);
        std::string levels = name;
        char upperName[64];
        if (upper != keysyms[i] && xkb_keysym_get_name(upper, upperName, sizeof upperName) >= 0) {
            levels += std::string(", ") + upperName;
        }
        symbols += "    key " + key + " { [ " + levels + " ] };\n";
    }
    return "xkb_keymap {\n"
           "  xkb_keycodes \"layercopier\" {\n    minimum = 8;\n    maximum = 255;\n" +
           codes +
           "  };\n"
           "  xkb_types \"layercopier\" { include \"complete\" };\n"
           "  xkb_compatibility \"layercopier\" { include \"complete\" };\n"
           "  xkb_symbols \"layercopier\" {\n" +
           symbols + "  };\n};\n";
}

WaylandVirtualKeyboard::WaylandVirtualKeyboard(WaylandConnection& connection)
    : m_connection(connection) {}

WaylandVirtualKeyboard::~WaylandVirtualKeyboard() {
    if (m_keyboard != nullptr) {
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
        // Waits until the compositor has handled the destroy request, so the connection must
        // outlive this object.
        m_connection.Roundtrip();
    }
    if (m_context != nullptr) {
        xkb_context_unref(m_context);
    }
}

// Makes only what is still absent, so it can run before every key, and a call after a failure
// tries again.
bool WaylandVirtualKeyboard::Prepare(std::string& error) {
    if (m_context == nullptr) {
        m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (m_context == nullptr) {
            error = "xkbcommon could not start";
            return false;
        }
    }
    if (m_keyboard == nullptr) {
        m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
            m_connection.KeyboardManager(), m_connection.Seat());
        if (m_keyboard == nullptr) {
            error = "the compositor gave no virtual keyboard";
            return false;
        }
    }
    return true;
}

// Compiles the whole of m_keysyms, not just the newest key, and hands the result over in a memfd.
bool WaylandVirtualKeyboard::UploadKeymap(std::string& error) {
    const std::string text = KeymapTextFor(m_keysyms);
    std::unique_ptr<xkb_keymap, KeymapFree> keymap(xkb_keymap_new_from_string(
        m_context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        error = "xkbcommon refused the keymap";
        return false;
    }
    // Masks are read from the compiled keymap, since SendKeysym must send them in the numbering of
    // the keymap the compositor receives.
    m_shift = MaskOf(keymap.get(), XKB_MOD_NAME_SHIFT);
    m_control = MaskOf(keymap.get(), XKB_MOD_NAME_CTRL);
    m_alt = MaskOf(keymap.get(), XKB_MOD_NAME_ALT);
    m_super = MaskOf(keymap.get(), XKB_MOD_NAME_LOGO);
    // The compiled keymap, as the compositor and its clients expect it: complete, with its
    // terminating zero.
    const std::unique_ptr<char, FreeText> compiled(
        xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1));
    if (!compiled) {
        error = "xkbcommon could not write the keymap";
        return false;
    }
    const std::size_t size = std::strlen(compiled.get()) + 1;
    const int fd = memfd_create("layercopier-keymap", MFD_CLOEXEC);
    if (fd < 0) {
        error = "no memory for the keymap";
        return false;
    }
    bool written = ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (written) {
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        written = data != MAP_FAILED;
        if (written) {
            std::memcpy(data, compiled.get(), size);
            munmap(data, size);
        }
    }
    if (!written) {
        close(fd);
        error = "no memory for the keymap";
        return false;
    }
    zwp_virtual_keyboard_v1_keymap(m_keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    // libwayland duplicates a descriptor when the request is made, so this one can be closed at
    // once.
    close(fd);
    m_keymapSent = true;
    return true;
}

bool WaylandVirtualKeyboard::Open(std::string& error) {
    // Home becomes key 1 and Next key 2; a later send of either needs no new keymap.
    m_keysyms = {XKB_KEY_Home, XKB_KEY_Next};
    if (!Prepare(error) || !UploadKeymap(error)) {
        return false;
    }
    if (!m_connection.Roundtrip()) {
        error = "the connection to the compositor broke";
        return false;
    }
    return true;
}

bool WaylandVirtualKeyboard::SendKeysym(std::uint32_t keysym, unsigned modifiers,
                                        std::string& error) {
    if (!Prepare(error)) {
        return false;
    }
    auto found = std::find(m_keysyms.begin(), m_keysyms.end(), keysym);
    if (found == m_keysyms.end()) {
        if (m_keysyms.size() >= kMaxKeys) {
            // Keycodes start again from 1 here, which holds because the keymap is sent anew before
            // the next key.
            m_keysyms.clear(); // a fresh keymap for the keys sent from now on
        }
        m_keysyms.push_back(keysym);
        // push_back may move the vector's storage, so the iterator is taken afresh.
        found = m_keysyms.end() - 1;
        // If the upload fails, the keysym stays listed and this flag stays false, so the next call
        // sends the keymap again.
        m_keymapSent = false;
    }
    if (!m_keymapSent && (!UploadKeymap(error) || !m_connection.Roundtrip())) {
        return false;
    }
    // Evdev code, 8 below the xkb keycode in the keymap: Next at index 1 is sent as 2 and matches
    // keycode 10.
    const auto code = static_cast<std::uint32_t>(found - m_keysyms.begin()) + 1;
    std::uint32_t held = 0;
    held |= (modifiers & kXModShift) != 0 ? m_shift : 0;
    held |= (modifiers & kXModControl) != 0 ? m_control : 0;
    held |= (modifiers & kXModAlt) != 0 ? m_alt : 0;
    held |= (modifiers & kXModSuper) != 0 ? m_super : 0;
    if (held != 0) {
        // Modifiers are set as state, without pressing modifier keys. Only the depressed mask is
        // used; latched, locked and layout group stay 0. It must precede the press for the window
        // to read the key with them.
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, held, 0, 0, 0);
    }
    zwp_virtual_keyboard_v1_key(m_keyboard, NowMs(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(m_keyboard, NowMs(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
    if (held != 0) {
        // Without this the modifiers would stay held for whatever key follows.
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
    }
    // Requests are only queued until now; the round trip pushes them out and shows a broken
    // connection while this key can still be reported as failed.
    if (!m_connection.Roundtrip()) {
        error = "the connection to the compositor broke";
        return false;
    }
    return true;
}
