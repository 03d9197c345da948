// A private headless sway for one test, run as an unprivileged user when the test runs as root
// (sway refuses root): its own XDG_RUNTIME_DIR, removed afterwards, one virtual output (or
// two), and XWayland when asked. Stops only what it started, by process id.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

class SwaySession {
public:
    struct Options {
        int width = 1024;
        int height = 768;
        bool xwayland = false;
        // The output's scale and transform ("normal", "90", "flipped"...).
        double scale = 1;
        std::string transform = "normal";
        // A second output, HEADLESS-2: its mode in pixels, its place in the layout and scale.
        struct Output {
            int width = 800;
            int height = 600;
            int x = 0;
            int y = 0;
            double scale = 1;
        };
        std::optional<Output> second;
        // More sway configuration lines, e.g. "for_window [app_id=x] border none".
        std::string config;
    };

    // Why no session can be had here (no sway installed); empty when one can.
    static std::string Unavailable();

    explicit SwaySession(const Options& options);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Empty when sway (and XWayland, when asked) came up.
    const std::string& Error() const { return m_error; }
    // What a client of this session needs in its environment: XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
    // SWAYSOCK and, with XWayland, DISPLAY.
    std::vector<std::string> Environment() const;
    // XWayland's display name (":N"); empty without XWayland.
    const std::string& XDisplayName() const { return m_xDisplay; }
    // The words to put before a client's command so that it runs as sway's user.
    std::vector<std::string> Launcher() const;
    // Sets this process's own environment to reach the session (for in-process backend tests).
    void EnterHere() const;
    // Lets sway's user write into the folder (and read what is there).
    void ShareFolder(const std::string& path) const;

    // One IPC request (type 0: a command, 4: the tree...); its JSON reply, or nothing.
    std::optional<std::string> Ipc(std::uint32_t type, const std::string& payload = {}) const;
    // Runs sway commands; false when sway refused one.
    bool Command(const std::string& command) const;

    // A view of the layout tree, found by pid or by title.
    struct View {
        std::int64_t id = 0;
        std::string name;
        int pid = 0;
        bool focused = false;
        int x = 0, y = 0, w = 0, h = 0; // "rect": the window and its border, no title bar
        int decoHeight = 0;             // the title bar's height
    };
    std::optional<View> FindView(int pid) const;
    std::optional<View> FindViewByName(const std::string& name) const;
    std::optional<View> FindViewById(std::int64_t id) const;
    // Waits until the view shows up (a client maps its window a little after it starts).
    std::optional<View>
    WaitForView(int pid, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    std::vector<View> Views() const;

    std::string m_error;
    std::string m_runtimeDir;
    std::string m_waylandDisplay;
    std::string m_swaySocket;
    std::string m_xDisplay;
    ChildProcess m_sway;
    bool m_asNobody = false;
    unsigned m_uid = 0;
    unsigned m_gid = 0;
};
