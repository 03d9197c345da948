// The packed DIB: a BMP information header, the colour table (8 bits per pixel or fewer) and
// the pixel rows bottom-up, in one block, as a BMP file carries it after its file header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/ScreenBitmap.h"

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t kDibHeaderSize = 40; // BITMAPINFOHEADER

// A logical palette: the colours a palette display shows for its first indices.
using Palette = std::vector<RgbQuad>;

// Colour-table entries for a bit count: 2^bits up to 8 bits per pixel, none above.
inline std::uint32_t DibColourCount(unsigned bitCount) {
    return bitCount <= 8 ? 1u << bitCount : 0u;
}

class DibBlock {
public:
    const std::uint8_t* Data() const { return m_data.get(); }
    std::size_t Size() const { return m_size; }

    // Header fields as stored in the block.
    std::uint32_t HeaderSize() const;
    std::int32_t Width() const;
    std::int32_t Height() const;
    std::uint16_t BitCount() const;
    std::uint32_t Compression() const;
    std::uint32_t SizeImage() const;
    std::uint32_t ColourCount() const { return DibColourCount(BitCount()); }
    RgbQuad Colour(std::uint32_t index) const; // index < ColourCount()
    // The pixel array: the bottom row of the picture first.
    const std::uint8_t* Bits() const;

private:
    friend std::optional<DibBlock> BitmapToDib(const ScreenBitmap&, std::uint32_t, const Palette*,
                                               std::string&);
    DibBlock(std::unique_ptr<std::uint8_t[]> data, std::size_t size)
        : m_data(std::move(data)), m_size(size) {}

    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_size = 0;
};

// Converts a frame in the display's format into a packed DIB. Only BI_RGB is made. For 8 bits
// per pixel or fewer the colour table is the palette in force (palette; none or an empty one
// means the stock default palette of 20 static colours) with the frame's own colours for the
// entries it does not define. Nothing, with the reason in error, for an empty or unsupported
// frame, a size a BMP file cannot hold, or no memory.
std::optional<DibBlock> BitmapToDib(const ScreenBitmap& bitmap, std::uint32_t compression,
                                    const Palette* palette, std::string& error);
