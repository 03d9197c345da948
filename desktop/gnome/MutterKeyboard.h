// Keys through mutter's RemoteDesktop: a session of our own whose keysyms mutter types into the
// window that has the keyboard focus, whichever it is.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/gnome/SessionBus.h"

class MutterKeyboard {
public:
    explicit MutterKeyboard(SessionBus& bus) : m_bus(bus) {}
    ~MutterKeyboard();
    MutterKeyboard(const MutterKeyboard&) = delete;
    MutterKeyboard& operator=(const MutterKeyboard&) = delete;

    // Creates and starts the session. False with the reason (no mutter on the bus, refused).
    bool Open(std::string& error);
    // Presses (or releases) the key of the X keysym value.
    bool Send(std::uint32_t keysym, bool pressed, std::string& error);

private:
    SessionBus& m_bus;
    std::string m_session;
};
