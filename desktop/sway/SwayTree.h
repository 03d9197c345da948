// The windows in sway's layout tree (GET_TREE), as the desktop face needs them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SwayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const SwayRect&) const = default;
};

struct SwayView {
    std::int64_t id = 0; // the container's id, unique for the compositor's lifetime
    std::string name;    // the title
    int pid = 0;
    std::uint64_t x11Window = 0; // the X window of an XWayland view, else 0
    bool focused = false;
    bool visible = false; // shown now: on a workspace that an output shows
    // The whole container in layout coordinates: title bar and border included.
    SwayRect outer;
};

// Every view (a container that shows a window), tiled or floating, scratchpad left out. Nothing
// when the JSON is not a tree.
std::optional<std::vector<SwayView>> ParseSwayViews(const std::string& json);
