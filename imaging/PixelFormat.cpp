/*
 * Checks a grabbed frame's layout and turns its colours into forms a writer can use: a 256-entry
 * table for shallow frames, 5-5-5 words or 8-bit red, green, blue for 16-bit pixels. CheckFrame
 * has to pass first, since the conversions test neither depth nor row length themselves.
 * Rgb16Format works out each channel's shift and width from its mask once, and its conversions
 * reuse them for each pixel.
 */
#include "imaging/PixelFormat.h"

#include <bit>
#include <cstdlib>

namespace pixel {

// Adding 7 rounds up to a whole byte: 10 pixels of 1 bit give 17 / 8 = 2 bytes.
std::int64_t PackedRowBytes(std::int64_t width, int bitsPerPixel) {
    return (width * bitsPerPixel + 7) / 8;
}

// Writes error only on failure. The stride is compared by magnitude, so a negative one is
// accepted.
bool CheckFrame(const ScreenBitmap& frame, std::string& error) {
    const auto fail = [&](std::string text) {
        error = std::move(text);
        return false;
    };
    if (frame.Empty()) {
        return fail("the frame is empty");
    }
    switch (frame.bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return fail(std::to_string(frame.bitsPerPixel) + " bits per pixel are not supported");
    }
    // A stride shorter than a row would read past each row's end (and the last row's).
    if (std::llabs(frame.stride) < PackedRowBytes(frame.width, frame.bitsPerPixel)) {
        return fail("the frame's rows are shorter than its width");
    }
    return true;
}

bool CheckFrameFor(const ScreenBitmap& frame, const char* format, int maxSide, std::string& error) {
    if (!CheckFrame(frame, error)) {
        return false;
    }
    if (frame.width > maxSide || frame.height > maxSide) {
        error = std::string(format) + " cannot be wider or taller than " + std::to_string(maxSide) +
                " pixels";
        return false;
    }
    return true;
}

ColourTable FrameColourTable(const ScreenBitmap& frame) {
    ColourTable table{};
    const std::size_t count = std::size_t{1} << frame.bitsPerPixel;
    for (std::size_t i = 0; i < count && i < frame.colours.size() && i < table.size(); ++i) {
        table[i] = frame.colours[i];
        table[i].reserved = 0;
    }
    return table;
}

Rgb16Format::Channel Rgb16Format::MakeChannel(std::uint32_t mask) {
    Channel channel;
    channel.mask = mask & 0xFFFFu;
    // A zero mask keeps shift and bits at 0: countr_zero would give 32, too far to shift a 32-bit
    // value. Mask 0x07E0 gives shift 5, bits 6.
    if (channel.mask != 0) {
        channel.shift = std::countr_zero(channel.mask);
        channel.bits = std::popcount(channel.mask);
    }
    return channel;
}

Rgb16Format::Rgb16Format(std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask) {
    // Only all three masks at 0 select the default; a single zero mask leaves that channel reading
    // 0.
    if (redMask == 0 && greenMask == 0 && blueMask == 0) {
        redMask = 0x7C00;
        greenMask = 0x03E0;
        blueMask = 0x001F;
    }
    m_red = MakeChannel(redMask);
    m_green = MakeChannel(greenMask);
    m_blue = MakeChannel(blueMask);
    m_is555 = redMask == 0x7C00 && greenMask == 0x03E0 && blueMask == 0x001F;
    m_is565 = redMask == 0xF800 && greenMask == 0x07E0 && blueMask == 0x001F;
}

// Narrows by dropping low bits; widens by repeating the value's top bits below it, so that
// full scale stays full scale (31 -> 255).
unsigned Rgb16Format::Scale(unsigned value, int from, int to) {
    // With from at 0 the loop below would never end, as filled would not grow.
    if (from <= 0) {
        return 0;
    }
    if (from >= to) {
        return value >> (from - to);
    }
    unsigned out = 0;
    int filled = 0;
    // Widening 22 from 5 to 8 bits: 22 twice is 726 in 10 bits, and dropping 2 leaves 181.
    while (filled < to) {
        out = (out << from) | value;
        filled += from;
    }
    return out >> (filled - to);
}

std::uint16_t Rgb16Format::To555(std::uint16_t pixel) const {
    if (m_is555) {
        return pixel & 0x7FFF;
    }
    if (m_is565) {
        // The shift moves red and green's top five bits into place; the mask drops green's lowest
        // bit, which would land in blue.
        return static_cast<std::uint16_t>(((pixel >> 1) & 0x7FE0) | (pixel & 0x001F));
    }
    const unsigned r = Scale(m_red.Extract(pixel), m_red.bits, 5);
    const unsigned g = Scale(m_green.Extract(pixel), m_green.bits, 5);
    const unsigned b = Scale(m_blue.Extract(pixel), m_blue.bits, 5);
    return static_cast<std::uint16_t>((r << 10) | (g << 5) | b);
}

void Rgb16Format::ToRgb8(std::uint16_t pixel, std::uint8_t* rgb) const {
    rgb[0] = static_cast<std::uint8_t>(Scale(m_red.Extract(pixel), m_red.bits, 8));
    rgb[1] = static_cast<std::uint8_t>(Scale(m_green.Extract(pixel), m_green.bits, 8));
    rgb[2] = static_cast<std::uint8_t>(Scale(m_blue.Extract(pixel), m_blue.bits, 8));
}

void Rgb16Format::RowToRgb8(const std::uint8_t* row, int width, std::uint8_t* rgb) const {
    for (int x = 0; x < width; ++x) {
        ToRgb8(static_cast<std::uint16_t>(row[2 * x] | (row[2 * x + 1] << 8)), rgb + 3 * x);
    }
}

} // namespace pixel
