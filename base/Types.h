// Small value types shared by the program and every backend of the platform layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A top-level window of any application, as the backend names it; 0 is "no window".
using WindowId = std::uint64_t;
constexpr WindowId kNoWindow = 0;

// The modifiers of a key chord, as bits of KeyChord::modifiers.
constexpr std::uint8_t kModCtrl = 1;
constexpr std::uint8_t kModShift = 2;
constexpr std::uint8_t kModAlt = 4;
constexpr std::uint8_t kModSuper = 8;

// One key pressed while some modifiers are held: ctrl+Home. The key is an X keysym value
// (0xff50 for Home, 0x67 for g), whatever the platform; name is the keysym name the user
// wrote ("Home", "Page_Down", "Next"). base/Keys.h reads and writes them.
struct KeyChord {
    std::uint8_t modifiers = 0;
    std::uint32_t keysym = 0;
    std::string name;

    bool operator==(const KeyChord&) const = default;
};

// Chords pressed one after another: "g g".
using KeySequence = std::vector<KeyChord>;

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
