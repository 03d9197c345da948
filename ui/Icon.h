// A small picture used as a window icon.
#pragma once

#include <cstdint>

struct IconImage {
    int width = 0;
    int height = 0;
    const std::uint32_t* argb = nullptr; // width * height pixels, 0xAARRGGBB, top row first
};
