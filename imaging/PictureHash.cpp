#include "imaging/PictureHash.h"

#include <cstring>

namespace {
// One step of a 64-bit multiply-xorshift mix: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
    h ^= word + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

std::uint64_t Load(const std::uint8_t* bytes, std::size_t count) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, count);
    return word;
}
} // namespace

PictureHash PictureHash::Of(const ScreenBitmap& frame) {
    PictureHash out;
    if (frame.Empty() || frame.bitsPerPixel <= 0) {
        return out;
    }
    out.width = frame.width;
    out.height = frame.height;
    out.bitsPerPixel = frame.bitsPerPixel;
    std::uint64_t h = Mix(0, static_cast<std::uint64_t>(frame.bitsPerPixel));
    if (frame.bitsPerPixel == 16) {
        h = Mix(h, (static_cast<std::uint64_t>(frame.redMask) << 32) ^ frame.greenMask);
        h = Mix(h, frame.blueMask);
    }
    for (const RgbQuad& c : frame.colours) {
        h = Mix(h, (static_cast<std::uint64_t>(c.red) << 16) | (c.green << 8) | c.blue);
    }
    const std::size_t rowBits = static_cast<std::size_t>(frame.width) * frame.bitsPerPixel;
    const std::size_t rowBytes = (rowBits + 7) / 8;
    const std::uint8_t lastMask =
        rowBits % 8 == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - rowBits % 8));
    // Bytes B, G, R, -, B, G, R, -: the fourth byte of a 32-bit pixel carries no colour.
    const std::uint64_t wordMask = frame.bitsPerPixel == 32 ? 0x00FFFFFF00FFFFFFull : ~0ull;
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.Row(y);
        // Whole words up to the last one, which holds the row's last byte and is masked.
        std::size_t x = 0;
        for (; x + 8 < rowBytes; x += 8) {
            h = Mix(h, Load(row + x, 8) & wordMask);
        }
        std::uint8_t tail[8] = {};
        std::memcpy(tail, row + x, rowBytes - x);
        tail[rowBytes - x - 1] &= lastMask;
        h = Mix(h, Load(tail, 8) & wordMask);
    }
    out.hash = h;
    return out;
}
