// A private headless KWin (Plasma's compositor) for one test: its own XDG_RUNTIME_DIR and
// session bus, a virtual output, and XWayland. Debian's kwin_wayland carries a file capability
// (cap_sys_resource) that a container may not grant, so the session runs a plain copy of it,
// whose name still ends in kwin_wayland. Stops only what it started, by process id.
#pragma once

#include <string>
#include <vector>

#include "ChildProcess.h"

class KWinSession {
public:
    struct Options {
        int width = 1280;
        int height = 800;
        // KWin lets every program capture and send fake input, as if each had a desktop entry
        // asking for them; false: it checks, as on a user's desktop.
        bool noPermissionChecks = true;
    };

    // Why no session can be had here (no kwin_wayland, dbus-daemon or Xwayland); empty when one
    // can.
    static std::string Unavailable();

    explicit KWinSession(const Options& options);
    ~KWinSession();
    KWinSession(const KWinSession&) = delete;
    KWinSession& operator=(const KWinSession&) = delete;

    // Empty when KWin, its bus and XWayland came up.
    const std::string& Error() const { return m_error; }
    // What a client of this session needs in its environment: XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
    // DBUS_SESSION_BUS_ADDRESS, DISPLAY (XWayland) and XDG_CURRENT_DESKTOP=KDE.
    std::vector<std::string> Environment() const;
    // Sets this process's own environment to reach the session (for in-process backend tests).
    void EnterHere() const;
    // KWin's process, for figures of its CPU time.
    int KWinPid() const { return m_kwinPid; }
    // KWin's log so far, for failure messages.
    std::string Log() const;

private:
    std::string m_error;
    std::string m_runtimeDir;
    std::string m_busAddress;
    std::string m_xDisplay;
    ChildProcess m_bus;
    ChildProcess m_kwin;
    int m_kwinPid = 0;
};
