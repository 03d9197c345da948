// The windows as our GNOME Shell extension lists them over the session bus: mutter's own ids
// (the ones ScreenCast's RecordWindow takes), titles, frames, focus and pids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/gnome/SessionBus.h"

// The extension's name, object and interface on the session bus.
constexpr char kShellWindowsName[] = "org.layercopier.Shell";
constexpr char kShellWindowsPath[] = "/org/layercopier/Shell";
constexpr char kShellWindowsInterface[] = "org.layercopier.Shell.Windows";
// What List returns: id, title, frame x, y, width, height, focused, pid; topmost first.
constexpr char kShellWindowsListType[] = "(a(tsiiiibu))";

struct ShellWindow {
    std::uint64_t id = 0;
    std::string title;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool focused = false;
    std::uint32_t pid = 0;
};

// The windows of a List reply; nothing when the reply is not of kShellWindowsListType.
std::optional<std::vector<ShellWindow>> ParseShellWindows(GVariant* reply);

class ShellWindows {
public:
    explicit ShellWindows(SessionBus& bus) : m_bus(bus) {}

    // Whether the extension is on the bus (enabled in the running shell).
    bool Present() { return m_bus.HasOwner(kShellWindowsName); }
    // Every window, topmost first; nothing with the reason when the extension did not answer.
    std::optional<std::vector<ShellWindow>> List(std::string& error);
    std::optional<ShellWindow> Find(std::uint64_t id);
    // Raises the window and gives it the focus; false when it is gone or the shell refused.
    bool Activate(std::uint64_t id, std::string& error);

private:
    SessionBus& m_bus;
};
