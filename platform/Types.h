// Small value types shared by the program and every backend of the platform layer.
#pragma once

#include <cstdint>

// A top-level window of any application, as the backend names it; 0 is "no window".
using WindowId = std::uint64_t;
constexpr WindowId kNoWindow = 0;

// The keys the program can send to a target window; platform/Keys.h names them.
// clang-format off
enum class Key : std::uint8_t {
    Home, End, PageUp, PageDown, Left, Right, Up, Down, Space, Return, Tab,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
};
// clang-format on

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
