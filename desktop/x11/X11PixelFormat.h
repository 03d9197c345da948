// How the pixels of a server image become the ScreenBitmap layouts the writers take. The usual
// formats (32-bit B,G,R,x; 16-bit 5-6-5 or 5-5-5; 8-bit indices, all least significant byte
// first) are handed on as they are; anything else is converted pixel by pixel.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>

struct X11PixelFormat {
    enum class Kind {
        Bgrx32,     // copied as is
        Word16,     // copied as is, masks given below
        Index8,     // copied as is
        TrueColour, // any other masks or byte order: converted to B,G,R,x
        Indexed,    // indices of another size or byte order: converted to one byte each
    };
    Kind kind = Kind::Bgrx32;
    int bitsPerPixel = 32; // of the ScreenBitmap
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;

    // The image's bytes can serve as the ScreenBitmap's pixels without a copy.
    bool AsIs() const {
        return kind == Kind::Bgrx32 || kind == Kind::Word16 || kind == Kind::Index8;
    }
    bool IsIndexed() const { return kind == Kind::Index8 || kind == Kind::Indexed; }
};

// visualClass: the Visual's c_class (PseudoColor, TrueColor...).
X11PixelFormat PixelFormatOf(const XImage& image, int visualClass);

// Writes every row of the image into dest (bitsPerPixel of `format`), starting at column destX.
void ConvertImage(XImage& image, const X11PixelFormat& format, std::uint8_t* dest,
                  std::ptrdiff_t destStride, int destX);
