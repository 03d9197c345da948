// What sample-target draws for each layer, shared with the tests that compare grabs with it:
// the whole client area in the layer's colour, and a marker box in the inverse colour whose
// place moves with the layer.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace sample_target {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Box {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Channels of 0x00, 0x80 and 0xFF only, and no greys, so that every colour stays apart from
// the others and from its inverse even at 5 or 6 bits a channel.
inline constexpr std::array<Rgb, 16> kPalette = {{
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0x00, 0x00, 0xFF},
    {0xFF, 0xFF, 0x00},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00},
    {0x00, 0x00, 0x80},
    {0x80, 0x80, 0x00},
    {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x80},
    {0xFF, 0x80, 0x00},
    {0x80, 0xFF, 0x00},
    {0x00, 0x80, 0xFF},
    {0xFF, 0x00, 0x80},
}};

// layer counts from 0.
inline Rgb LayerColour(int layer) {
    return kPalette[static_cast<std::size_t>(layer) % kPalette.size()];
}

inline Rgb MarkerColour(int layer) {
    const Rgb c = LayerColour(layer);
    return {static_cast<std::uint8_t>(255 - c.r), static_cast<std::uint8_t>(255 - c.g),
            static_cast<std::uint8_t>(255 - c.b)};
}

// Inside a client area of width x height.
inline Box MarkerBox(int layer, int width, int height) {
    Box box{0, 0, std::min(16, width), std::min(12, height)};
    box.x = 4 + (layer * 37) % std::max(1, width - box.w - 8);
    box.y = 4 + (layer * 23) % std::max(1, height - box.h - 8);
    return box;
}

} // namespace sample_target
