// A short stand-in for what a grabbed frame shows: its size, format and a 64-bit hash of the
// bytes FramePicture compares (not the byte of a 32-bit pixel that carries no colour, nor the
// bits past a row's last pixel). A run compares long stretches of frames by these without
// keeping their pixels.
#pragma once

#include <cstdint>

#include "desktop/ScreenBitmap.h"

struct PictureHash {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::uint64_t hash = 0;

    static PictureHash Of(const ScreenBitmap& frame);
    bool operator==(const PictureHash&) const = default;
};
