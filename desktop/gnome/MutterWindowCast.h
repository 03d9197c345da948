// One window recorded through mutter's ScreenCast: a session of our own whose stream mutter
// feeds into PipeWire. The session ends with the object (and GNOME's sharing indicator with it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "desktop/gnome/SessionBus.h"

class MutterWindowCast {
public:
    explicit MutterWindowCast(SessionBus& bus) : m_bus(bus) {}
    ~MutterWindowCast();
    MutterWindowCast(const MutterWindowCast&) = delete;
    MutterWindowCast& operator=(const MutterWindowCast&) = delete;

    // Records the window of mutter's id, or the focused one when there is none, and waits for
    // its PipeWire node. False with the reason.
    bool Start(std::optional<std::uint64_t> windowId, std::string& error);
    // The PipeWire node that carries the window's frames.
    std::uint32_t Node() const { return m_node; }
    // Whether mutter has ended the session (the window closed).
    bool Closed();

private:
    SessionBus& m_bus;
    std::string m_session;
    std::uint32_t m_node = 0;
    bool m_closed = false;
    unsigned m_closedSignal = 0;
};
