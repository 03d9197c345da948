// The session bus as the GNOME face uses it: one private connection whose signals arrive in a
// main context of its own, which the face runs only while it waits for one, so that nothing of
// GLib needs the UI's event loop.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "desktop/gnome/GioHandles.h"

class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Connects to the session bus of DBUS_SESSION_BUS_ADDRESS. False with the reason.
    bool Open(std::string& error);
    // Whether some program owns the name now.
    bool HasOwner(const char* name);

    // One method call, waited for; its reply, or null with the reason. `parameters` is
    // consumed when floating (as g_variant_new makes it).
    VariantHandle Call(const char* destination, const char* path, const char* interface,
                       const char* method, GVariant* parameters, const char* replyType,
                       std::string& error);

    // Subscribes to a signal; `received` gets its parameters while Dispatch or WaitUntil run.
    // The subscription ends with the returned id (Unsubscribe) or with the bus.
    unsigned Subscribe(const char* sender, const char* interface, const char* member,
                       const char* path, std::function<void(GVariant*)> received);
    void Unsubscribe(unsigned id);

    // Handles the signals that have arrived, without waiting.
    void Dispatch();
    // Handles signals until `done` holds or the time is up; whether it holds.
    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

    GDBusConnection* Connection() const { return m_connection.get(); }

private:
    ContextHandle m_context;
    ConnectionHandle m_connection;
};
