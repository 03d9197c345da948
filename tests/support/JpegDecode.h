// Decodes a JPEG file's bytes with libjpeg for tests: the pixels and what the headers say.
#pragma once

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

struct DecodedJpeg {
    bool ok = false;
    std::string error;
    int width = 0;
    int height = 0;
    int components = 0;
    std::vector<std::uint8_t> pixels; // top row first, `components` bytes per pixel
    bool sawJfif = false;
    int jfifMajor = 0, jfifMinor = 0;
    int densityUnit = 0, xDensity = 0, yDensity = 0;
    bool progressive = false, arithmetic = false;
    unsigned restartInterval = 0;
    struct Component {
        int h = 0, v = 0, quantTable = 0;
    };
    std::vector<Component> comps;
    std::array<std::vector<int>, 2> quant; // natural order; empty when the file has none
    // Code lengths (BITS, 16 counts) and values of the DC and AC tables 0 and 1.
    std::array<std::vector<int>, 2> dcBits, acBits;
    std::array<std::size_t, 2> acValues{};
    std::vector<int> markers; // every marker before the first SOS, in file order

    const std::uint8_t* Pixel(int x, int y) const {
        return &pixels[(static_cast<std::size_t>(y) * width + x) * components];
    }
};

namespace jpegdecode_detail {

struct Error {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] inline void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<Error*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

inline void CopyTables(const jpeg_decompress_struct& cinfo, DecodedJpeg& out) {
    out.width = static_cast<int>(cinfo.image_width);
    out.height = static_cast<int>(cinfo.image_height);
    out.components = cinfo.num_components;
    out.sawJfif = cinfo.saw_JFIF_marker;
    out.jfifMajor = cinfo.JFIF_major_version;
    out.jfifMinor = cinfo.JFIF_minor_version;
    out.densityUnit = cinfo.density_unit;
    out.xDensity = cinfo.X_density;
    out.yDensity = cinfo.Y_density;
    out.progressive = cinfo.progressive_mode;
    out.arithmetic = cinfo.arith_code;
    out.restartInterval = cinfo.restart_interval;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info& info = cinfo.comp_info[c];
        out.comps.push_back({info.h_samp_factor, info.v_samp_factor, info.quant_tbl_no});
    }
    for (int t = 0; t < 2; ++t) {
        if (const JQUANT_TBL* q = cinfo.quant_tbl_ptrs[t]) {
            out.quant[t].assign(q->quantval, q->quantval + 64);
        }
        if (const JHUFF_TBL* h = cinfo.dc_huff_tbl_ptrs[t]) {
            out.dcBits[t].assign(h->bits + 1, h->bits + 17);
        }
        if (const JHUFF_TBL* h = cinfo.ac_huff_tbl_ptrs[t]) {
            out.acBits[t].assign(h->bits + 1, h->bits + 17);
            std::size_t n = 0;
            for (int i = 1; i <= 16; ++i) {
                n += h->bits[i];
            }
            out.acValues[t] = n;
        }
    }
}

// Holds nothing with a destructor: a libjpeg error longjmps back here.
inline bool Decode(const std::string& bytes, DecodedJpeg& out, Error& err,
                   std::vector<std::uint8_t>& pixels) {
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    CopyTables(cinfo, out);
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Plain replication of chroma samples: the smoothing filter would blend neighbouring
    // blocks' colours into each other.
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    const std::size_t row = static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components;
    pixels.resize(row * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW line = pixels.data() + row * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace jpegdecode_detail

inline DecodedJpeg DecodeJpeg(const std::string& bytes) {
    DecodedJpeg out;
    // Markers up to the first scan, read from the bytes themselves.
    for (std::size_t i = 2; i + 4 <= bytes.size() && static_cast<std::uint8_t>(bytes[i]) == 0xFF;) {
        const int marker = static_cast<std::uint8_t>(bytes[i + 1]);
        out.markers.push_back(marker);
        if (marker == 0xDA) {
            break;
        }
        i += 2 + ((static_cast<std::uint8_t>(bytes[i + 2]) << 8) |
                  static_cast<std::uint8_t>(bytes[i + 3]));
    }
    jpegdecode_detail::Error err{};
    std::vector<std::uint8_t> pixels;
    out.ok = jpegdecode_detail::Decode(bytes, out, err, pixels);
    if (!out.ok) {
        out.error = err.message;
    }
    out.pixels = std::move(pixels);
    return out;
}
