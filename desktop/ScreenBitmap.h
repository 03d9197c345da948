// A grabbed frame in the display's own pixel format, as the writers take it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Bytes from one row to the next when rows are padded to four bytes, as GDI bitmaps, DIBs and X
// images of 32-bit scanline padding lay them out.
inline std::ptrdiff_t DwordAlignedStride(int width, int bitsPerPixel) {
    return ((static_cast<std::ptrdiff_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

// One colour-table entry, laid out as in a DIB (RGBQUAD).
struct RgbQuad {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    bool operator==(const RgbQuad&) const = default;
};

// Pixels are described, not owned: whoever fills this keeps the memory alive until the frame
// has been saved (the X11 backend reuses one shared-memory buffer across frames).
//
// Layouts by bitsPerPixel:
//  1, 4, 8  colour-table indices, leftmost pixel in the most significant bits; `colours` holds
//           the palette in force (at most 2^bits entries; missing entries are black).
//  16       one little-endian 16-bit word per pixel, channels given by the three masks:
//           0xF800/0x07E0/0x001F for 5-6-5, 0x7C00/0x03E0/0x001F for 5-5-5.
//  24       bytes blue, green, red.
//  32       bytes blue, green, red and one byte that carries no colour.
struct ScreenBitmap {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    const std::uint8_t* pixels = nullptr; // top row first
    std::ptrdiff_t stride = 0;            // bytes from the start of one row to the next
    std::uint32_t redMask = 0;            // 16 bits per pixel only
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    std::vector<RgbQuad> colours; // 8 bits per pixel or fewer

    const std::uint8_t* Row(int y) const {
        return pixels + static_cast<std::ptrdiff_t>(y) * stride;
    }
    bool Empty() const { return width <= 0 || height <= 0 || pixels == nullptr; }
};
