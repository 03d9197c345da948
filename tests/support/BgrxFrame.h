// A 32-bit frame over a buffer of pixels: blue, green, red and an unused byte each, rows one
// after the other with no padding, top row first.
#pragma once

#include <cstdint>

#include "desktop/ScreenBitmap.h"

inline ScreenBitmap BgrxFrame(int width, int height, const std::uint8_t* pixels) {
    ScreenBitmap frame;
    frame.width = width;
    frame.height = height;
    frame.bitsPerPixel = 32;
    frame.stride = static_cast<std::ptrdiff_t>(width) * 4;
    frame.pixels = pixels;
    return frame;
}
