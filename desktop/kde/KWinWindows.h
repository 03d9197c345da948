// What the KWin script reports of the windows: each window's id (KWin's internalId), title,
// outer frame, owner and kind, and which one is active, read from the JSON the script sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct KWinWindow {
    std::string uuid; // KWin's internalId, "{...}"
    std::string caption;
    int x = 0; // the frame geometry, in layout pixels
    int y = 0;
    int width = 0;
    int height = 0;
    int pid = 0;
    std::uint64_t x11Window = 0; // the X window of an XWayland client; 0 for a Wayland one
    // An application's window (normal or dialog), not a panel, dock, desktop or popup.
    bool ordinary = false;
    bool active = false;
};

// The windows in KWin's stacking order, topmost first. Nothing when the text is not such a
// report.
std::optional<std::vector<KWinWindow>> ParseKWinWindows(const std::string& json);
