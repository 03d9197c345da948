/*
 * Sorts a server image into one of five layouts by visual class, byte order, pixel size and masks,
 * then writes its rows in that layout. PixelFormatOf reads header fields alone, so it also works
 * on an image without pixels. ConvertImage relies on the format having been made for the same kind
 * of image: it picks the plain row copy, the index path or the channel path from it.
 */
#include "desktop/x11/X11PixelFormat.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstring>

namespace {
bool Masks(const XImage& image, unsigned long red, unsigned long green, unsigned long blue) {
    return image.red_mask == red && image.green_mask == green && image.blue_mask == blue;
}

// One channel of a true-colour pixel scaled to 8 bits.
struct Channel {
    // An empty mask gets shift 0, because counting its trailing zeros would give the full width of
    // the type, which is no valid shift. Such a channel reads as 0.
    explicit Channel(unsigned long mask)
        : mask(mask), shift(mask == 0 ? 0 : std::countr_zero(mask)), bits(std::popcount(mask)) {}
    std::uint8_t operator()(unsigned long pixel) const {
        if (bits == 0) {
            return 0;
        }
        const unsigned long value = (pixel & mask) >> shift;
        // Wider channels keep their top 8 bits: 1023 of a 10-bit channel becomes 255.
        if (bits >= 8) {
            return static_cast<std::uint8_t>(value >> (bits - 8));
        }
        // Scales to the full range with rounding, so the highest value reaches 255: in 5 bits, 16
        // gives (4080 + 15) / 31 = 132 and 31 gives 255.
        const unsigned long max = (1UL << bits) - 1;
        return static_cast<std::uint8_t>((value * 255 + max / 2) / max);
    }
    unsigned long mask;
    int shift;
    int bits;
};
} // namespace

X11PixelFormat PixelFormatOf(const XImage& image, int visualClass) {
    X11PixelFormat format;
    const bool lsbFirst = image.byte_order == LSBFirst;
    // Decided before the masks are looked at, since these pixels are indices into a colour table.
    if (visualClass == PseudoColor || visualClass == StaticColor || visualClass == GrayScale ||
        visualClass == StaticGray) {
        format.kind = image.bits_per_pixel == 8 ? X11PixelFormat::Kind::Index8
                                                : X11PixelFormat::Kind::Indexed;
        format.bitsPerPixel = 8;
        return format;
    }
    if (lsbFirst && image.bits_per_pixel == 32 && Masks(image, 0xFF0000, 0x00FF00, 0x0000FF)) {
        format.kind = X11PixelFormat::Kind::Bgrx32;
        format.bitsPerPixel = 32;
        return format;
    }
    // Both 16-bit layouts share one kind, so the masks go along to tell them apart.
    if (lsbFirst && image.bits_per_pixel == 16 &&
        (Masks(image, 0xF800, 0x07E0, 0x001F) || Masks(image, 0x7C00, 0x03E0, 0x001F))) {
        format.kind = X11PixelFormat::Kind::Word16;
        format.bitsPerPixel = 16;
        format.redMask = static_cast<std::uint32_t>(image.red_mask);
        format.greenMask = static_cast<std::uint32_t>(image.green_mask);
        format.blueMask = static_cast<std::uint32_t>(image.blue_mask);
        return format;
    }
    format.kind = X11PixelFormat::Kind::TrueColour;
    format.bitsPerPixel = 32;
    return format;
}

void ConvertImage(XImage& image, const X11PixelFormat& format, std::uint8_t* dest,
                  std::ptrdiff_t destStride, int destX) {
    const int bytesPerPixel = format.bitsPerPixel / 8;
    if (format.AsIs()) {
        // Pixels only, without the padding at a row's end, as the two strides may differ.
        const std::size_t rowBytes = static_cast<std::size_t>(image.width) * bytesPerPixel;
        for (int y = 0; y < image.height; ++y) {
            std::memcpy(dest + y * destStride + destX * bytesPerPixel,
                        image.data + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line,
                        rowBytes);
        }
        return;
    }
    if (format.kind == X11PixelFormat::Kind::Indexed) {
        for (int y = 0; y < image.height; ++y) {
            std::uint8_t* out = dest + y * destStride + destX;
            for (int x = 0; x < image.width; ++x) {
                // XGetPixel takes care of the image's byte order and pixel size.
                out[x] = static_cast<std::uint8_t>(XGetPixel(&image, x, y));
            }
        }
        return;
    }
    const Channel red(image.red_mask);
    const Channel green(image.green_mask);
    const Channel blue(image.blue_mask);
    for (int y = 0; y < image.height; ++y) {
        // This path is left with TrueColour alone, hence 4 bytes per pixel.
        std::uint8_t* out = dest + y * destStride + destX * 4;
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(&image, x, y);
            out[0] = blue(pixel);
            out[1] = green(pixel);
            out[2] = red(pixel);
            out[3] = 0;
            out += 4;
        }
    }
}
