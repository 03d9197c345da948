// A private headless GNOME session for one test: its own session bus (dbus-daemon), runtime
// folder (removed afterwards), PipeWire with WirePlumber, and mutter on a 1280 x 1024 virtual
// monitor, with XWayland when asked; or gnome-shell in mutter's place, with our window list
// extension enabled and a bus of the session standing for the system bus. Stops only what it
// started, by process id.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "ChildProcess.h"

class GnomeSession {
public:
    struct Options {
        bool xwayland = false;
        // gnome-shell --headless with our extension instead of bare mutter.
        bool shell = false;
    };

    // Why no session can be had here (mutter, pipewire, wireplumber or dbus-daemon missing; or
    // gnome-shell, when asked); empty when one can.
    static std::string Unavailable(const Options& options);

    explicit GnomeSession(const Options& options);
    ~GnomeSession();
    GnomeSession(const GnomeSession&) = delete;
    GnomeSession& operator=(const GnomeSession&) = delete;

    // Empty when the compositor came up with its D-Bus services (and XWayland, when asked).
    const std::string& Error() const { return m_error; }
    // What a client of this session needs: XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
    // DBUS_SESSION_BUS_ADDRESS, XDG_CURRENT_DESKTOP and, with XWayland, XAUTHORITY and DISPLAY
    // (last).
    std::vector<std::string> Environment() const;
    // Sets this process's own environment to reach the session (for in-process backend tests).
    void EnterHere() const;
    const std::string& RuntimeDir() const { return m_runtimeDir; }
    // For CPU figures: the compositor's and the PipeWire daemon's process ids.
    pid_t CompositorPid() const { return m_compositor.Pid(); }
    pid_t PipeWirePid() const { return m_pipewire.Pid(); }
    // What the compositor wrote so far, for failure messages.
    std::string CompositorLog() const;

private:
    bool WaitUntilUp(const Options& options);

    std::string m_error;
    std::string m_runtimeDir;
    std::string m_busAddress;
    std::string m_xDisplay;
    std::string m_xAuthority;
    ChildProcess m_bus;
    ChildProcess m_systemBus;
    ChildProcess m_pipewire;
    ChildProcess m_wireplumber;
    ChildProcess m_compositor;
};
