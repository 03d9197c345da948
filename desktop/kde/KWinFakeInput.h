// Keys (and, for tests, clicks) through KWin's org_kde_kwin_fake_input: KWin hands them to the
// window with the keyboard focus as if a real keyboard had typed them. Keys go as evdev codes,
// read from the keymap KWin uses by default (XKB_DEFAULT_* or "us").
#pragma once

#include <cstdint>
#include <string>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;
struct xkb_context;
struct xkb_keymap;

// Modifier bits, as base/Types.h names them (kModCtrl...).
class KWinFakeInput {
public:
    KWinFakeInput() = default;
    ~KWinFakeInput();
    KWinFakeInput(const KWinFakeInput&) = delete;
    KWinFakeInput& operator=(const KWinFakeInput&) = delete;

    // Connects to $WAYLAND_DISPLAY. False with a reason when there is no compositor or it does
    // not offer fake input to this program (KWin offers it only to authorised ones): then
    // Refused() holds.
    bool Open(std::string& error);
    bool Refused() const { return m_refused; }
    // Presses the modifiers (base/Types.h bits), presses and releases the key of the X keysym,
    // and releases the modifiers. False with a reason when the keymap has no such key or the
    // connection broke.
    bool SendKey(std::uint32_t keysym, std::uint8_t modifiers, std::string& error);
    // Whether the keymap has a key for the keysym.
    bool HasKey(std::uint32_t keysym) const;
    // Moves the pointer to (x, y) of the layout and clicks the left button there.
    bool Click(int x, int y, std::string& error);

private:
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
    bool Key(std::uint32_t evdevCode, bool pressed);
    bool Flush(std::string& error);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    org_kde_kwin_fake_input* m_input = nullptr;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    bool m_refused = false;
};

// The evdev code of the key that types the keysym in the keymap, and whether Shift must be held
// for it; false when no key of the first layout types it.
bool EvdevKeyFor(xkb_keymap* keymap, std::uint32_t keysym, std::uint32_t& code, bool& shifted);
