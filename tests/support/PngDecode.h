// Decodes a PNG file's bytes with libpng for tests: the header, the palette and the pixels as
// 8-bit RGB. libpng checks every chunk's CRC and the zlib stream's checksum as it reads, so a
// file that decodes is one that libpng accepts whole.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "FramePixels.h"

struct DecodedPng {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = -1; // PNG_COLOR_TYPE_*
    int interlace = -1;
    bool hasTransparency = false; // a tRNS chunk
    std::vector<Rgb8> palette;
    std::vector<std::uint8_t> rgb; // top row first, 3 bytes a pixel (palette images expanded)

    Rgb8 At(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

namespace pngdecode_detail {

struct Error {
    std::jmp_buf jump;
    char message[256];
};

[[noreturn]] inline void OnError(png_structp png, png_const_charp message) {
    auto* err = static_cast<Error*>(png_get_error_ptr(png));
    std::snprintf(err->message, sizeof err->message, "%s", message);
    std::longjmp(err->jump, 1);
}

inline void IgnoreWarning(png_structp, png_const_charp) {}

struct Source {
    const std::string* bytes;
    std::size_t at;
};

inline void Read(png_structp png, png_bytep data, std::size_t size) {
    auto* src = static_cast<Source*>(png_get_io_ptr(png));
    if (src->bytes->size() - src->at < size) {
        png_error(png, "the file ends early");
    }
    std::memcpy(data, src->bytes->data() + src->at, size);
    src->at += size;
}

struct Handles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop endInfo = nullptr;
};

// Holds nothing with a destructor: a libpng error longjmps back here. rows is sized by the
// caller once the header is known (header pass), then filled (pixel pass).
inline bool Decode(const std::string& bytes, DecodedPng& out, std::vector<std::uint8_t>& raw,
                   Handles& h, Error& err) {
    if (setjmp(err.jump)) {
        png_destroy_read_struct(&h.png, &h.info, &h.endInfo);
        return false;
    }
    h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, OnError, IgnoreWarning);
    if (h.png == nullptr) {
        return false;
    }
    h.info = png_create_info_struct(h.png);
    h.endInfo = png_create_info_struct(h.png);
    Source src{&bytes, 0};
    png_set_read_fn(h.png, &src, Read);
    png_read_info(h.png, h.info);
    out.width = static_cast<int>(png_get_image_width(h.png, h.info));
    out.height = static_cast<int>(png_get_image_height(h.png, h.info));
    out.bitDepth = png_get_bit_depth(h.png, h.info);
    out.colourType = png_get_color_type(h.png, h.info);
    out.interlace = png_get_interlace_type(h.png, h.info);
    out.hasTransparency = png_get_valid(h.png, h.info, PNG_INFO_tRNS) != 0;
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(h.png, h.info, &palette, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            out.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
        }
    }
    // The rows as stored (packed indices for palette images), then expanded below.
    const std::size_t rowBytes = png_get_rowbytes(h.png, h.info);
    raw.resize(rowBytes * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        png_read_row(h.png, raw.data() + rowBytes * static_cast<std::size_t>(y), nullptr);
    }
    png_read_end(h.png, h.endInfo);
    png_destroy_read_struct(&h.png, &h.info, &h.endInfo);
    return true;
}

inline void Expand(const std::vector<std::uint8_t>& raw, DecodedPng& out) {
    const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
    out.rgb.assign(pixels * 3, 0);
    if (out.colourType == PNG_COLOR_TYPE_RGB && out.bitDepth == 8) {
        out.rgb = raw;
        return;
    }
    if (out.colourType != PNG_COLOR_TYPE_PALETTE) {
        out.ok = false;
        out.error = "neither 8-bit RGB nor a palette image";
        return;
    }
    const int bits = out.bitDepth;
    const std::size_t rowBytes = (static_cast<std::size_t>(out.width) * bits + 7) / 8;
    for (int y = 0; y < out.height; ++y) {
        const std::uint8_t* row = raw.data() + rowBytes * static_cast<std::size_t>(y);
        for (int x = 0; x < out.width; ++x) {
            const int bit = x * bits;
            const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1u);
            if (index >= out.palette.size()) {
                out.ok = false;
                out.error = "an index beyond the palette";
                return;
            }
            const Rgb8 c = out.palette[index];
            std::uint8_t* p = &out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3];
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
        }
    }
}

} // namespace pngdecode_detail

inline DecodedPng DecodePng(const std::string& bytes) {
    DecodedPng out;
    pngdecode_detail::Error err{};
    pngdecode_detail::Handles handles;
    std::vector<std::uint8_t> raw;
    out.ok = pngdecode_detail::Decode(bytes, out, raw, handles, err);
    if (!out.ok) {
        out.error = err.message;
        return out;
    }
    pngdecode_detail::Expand(raw, out);
    return out;
}
