#include "res/AppIcon.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace {
constexpr int kSize = 32;

struct Layer {
    double centerY;
    std::uint32_t fill;
};

// Bottom layer first, so that each layer above covers the back half of the one below.
constexpr std::array<Layer, 3> kLayers = {{
    {22.5, 0xFF2F6FD0}, // blue
    {16.0, 0xFF3FA85A}, // green
    {9.5, 0xFFF0A830},  // orange
}};
constexpr std::uint32_t kOutline = 0xFF1E1E28;
constexpr double kHalfWidth = 14.5;
constexpr double kHalfHeight = 7.0;
// The outline is this thick, measured in the diamond's own units (1 = its edge).
constexpr double kOutlineWidth = 0.16;

std::array<std::uint32_t, kSize * kSize> Draw() {
    std::array<std::uint32_t, kSize * kSize> pixels{}; // transparent
    for (const Layer& layer : kLayers) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                // A diamond: a flat square sheet in perspective.
                const double dx = std::fabs(x + 0.5 - kSize / 2.0) / kHalfWidth;
                const double dy = std::fabs(y + 0.5 - layer.centerY) / kHalfHeight;
                const double d = dx + dy;
                if (d <= 1.0) {
                    pixels[y * kSize + x] = d > 1.0 - kOutlineWidth ? kOutline : layer.fill;
                }
            }
        }
    }
    return pixels;
}
} // namespace

const IconImage& AppIcon() {
    static const std::array<std::uint32_t, kSize* kSize> kPixels = Draw();
    static const IconImage kIcon{kSize, kSize, kPixels.data()};
    return kIcon;
}
