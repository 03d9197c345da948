// The colour each pixel of a grabbed frame shows, worked out from the layouts ScreenBitmap
// describes: what a lossless file of the frame must give back.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/ScreenBitmap.h"

struct Rgb8 {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb8&) const = default;
};

// 16-bit frames widen each channel to 8 bits by repeating its bits, so that full scale stays
// full scale: 5 bits as v << 3 | v >> 2, 6 bits as v << 2 | v >> 4. Frames of 8 bits per pixel
// or fewer show their colour table, black past its end.
inline Rgb8 FramePixel(const ScreenBitmap& frame, int x, int y) {
    const std::uint8_t* row = frame.Row(y);
    const auto u8 = [](unsigned v) { return static_cast<std::uint8_t>(v); };
    switch (frame.bitsPerPixel) {
    case 32:
        return {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    case 24:
        return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
    case 16: {
        const unsigned word = row[2 * x] | (row[2 * x + 1] << 8);
        const auto five = [&](unsigned v) { return u8(v << 3 | v >> 2); };
        const auto six = [&](unsigned v) { return u8(v << 2 | v >> 4); };
        if (frame.greenMask == 0x07E0) { // 5-6-5
            return {five(word >> 11), six((word >> 5) & 0x3F), five(word & 0x1F)};
        }
        return {five((word >> 10) & 0x1F), five((word >> 5) & 0x1F), five(word & 0x1F)};
    }
    default: {
        const int bits = frame.bitsPerPixel;
        const int bit = x * bits;
        const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
        const RgbQuad c = index < frame.colours.size() ? frame.colours[index] : RgbQuad{};
        return {c.red, c.green, c.blue};
    }
    }
}

// How many pixels of picture (anything with width, height and At(x, y) giving Rgb8) differ from
// the frame, or -1 when the sizes differ; *first tells the first difference.
template <typename Picture>
int DifferentPixels(const ScreenBitmap& frame, const Picture& picture, std::string* first) {
    if (picture.width != frame.width || picture.height != frame.height) {
        *first = "the picture is " + std::to_string(picture.width) + " x " +
                 std::to_string(picture.height);
        return -1;
    }
    int count = 0;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const Rgb8 got = picture.At(x, y);
            const Rgb8 want = FramePixel(frame, x, y);
            if (got != want && count++ == 0) {
                *first = "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
                         std::to_string(got.red) + " " + std::to_string(got.green) + " " +
                         std::to_string(got.blue) + ", the frame shows " +
                         std::to_string(want.red) + " " + std::to_string(want.green) + " " +
                         std::to_string(want.blue);
            }
        }
    }
    return count;
}
