// What the DIB and JPEG writers both need to know about a grabbed frame's pixel layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "desktop/ScreenBitmap.h"

namespace pixel {

// Checks a frame before its pixels are read: a size, a depth the writers know (1, 4, 8, 16,
// 24, 32) and rows long enough for the width. False with the reason in error otherwise.
bool CheckFrame(const ScreenBitmap& frame, std::string& error);
// CheckFrame, and no side longer than a file format holds ("a JPEG cannot be wider or taller
// than 65500 pixels").
bool CheckFrameFor(const ScreenBitmap& frame, const char* format, int maxSide, std::string& error);

// Bytes that hold one row's pixels, no padding.
std::int64_t PackedRowBytes(std::int64_t width, int bitsPerPixel);

// The 2^bits colour table of a frame of 8 bits per pixel or fewer: the frame's colours, black
// where the frame has none.
using ColourTable = std::array<RgbQuad, 256>;
ColourTable FrameColourTable(const ScreenBitmap& frame);

// Colour-table index of pixel x in a row of 1, 4 or 8 bits per pixel.
inline unsigned IndexAt(const std::uint8_t* row, int x, int bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

// One 16-bit pixel format given by its channel masks. Masks of 0 mean the BI_RGB default
// 5-5-5.
class Rgb16Format {
public:
    Rgb16Format(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask);

    bool Is555() const { return m_is555; }
    // The pixel as a 5-5-5 word with bit 15 clear.
    std::uint16_t To555(std::uint16_t pixel) const;
    // The pixel as 8-bit red, green, blue.
    void ToRgb8(std::uint16_t pixel, std::uint8_t* rgb) const;
    // A row of width little-endian pixels as 3 x width bytes red, green, blue.
    void RowToRgb8(const std::uint8_t* row, int width, std::uint8_t* rgb) const;

private:
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        int bits = 0;
        unsigned Extract(std::uint16_t pixel) const { return (pixel & mask) >> shift; }
    };
    static Channel MakeChannel(std::uint32_t mask);
    static unsigned Scale(unsigned value, int from, int to);

    Channel m_red, m_green, m_blue;
    bool m_is555 = false;
    bool m_is565 = false;
};

} // namespace pixel
