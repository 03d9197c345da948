// Small value types shared by the program and every backend of the platform layer.
#pragma once

#include <cstdint>

// A top-level window of any application, as the backend names it; 0 is "no window".
using WindowId = std::uint64_t;
constexpr WindowId kNoWindow = 0;

// The two keys the program ever sends to a target window.
enum class Key { Home, PageDown };

// A rectangle in screen pixels, edges as Win32 gives them (right and bottom exclusive).
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};
