/*
 * Turns the bytes of a JPEG, PNG or BMP file into a description for a PDF image, and then into the
 * data to embed. DescribeFrameImage picks a parser by the leading bytes; FrameImageData describes
 * the bytes again, refuses them if the result differs from the description it was given, and
 * extracts the data. A JPEG goes in whole, a PNG gives its compressed data chunks joined, and BMP
 * rows are rewritten top row first without padding. Offsets and lengths are checked in the
 * parsers, because the small byte readers check nothing.
 */
#include "document/FrameImage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// High byte first, as JPEG and PNG store numbers: 01 2C gives 300. The caller must know that at +
// 1 is inside the string. The casts to uint8_t keep bytes above 127 from being sign-extended where
// char is signed.
std::uint32_t Be16(const std::string& s, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at])) << 8) |
           static_cast<std::uint8_t>(s[at + 1]);
}

std::uint32_t Be32(const std::string& s, std::size_t at) {
    return (Be16(s, at) << 16) | Be16(s, at + 2);
}

// Low byte first, as BMP stores numbers: 2C 01 gives 300. The same precondition holds as for Be16.
std::uint32_t Le16(const std::string& s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 8);
}

std::uint32_t Le32(const std::string& s, std::size_t at) {
    return Le16(s, at) | (Le16(s, at + 2) << 16);
}

bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
}

// Image sizes a PDF viewer can show, and whose rows cannot overflow a size computation.
bool SensibleSize(int width, int height) {
    return width > 0 && height > 0 && width <= 65535 && height <= 65535;
}

// JPEG: the size and components from the frame header; the bytes themselves are the stream.
bool DescribeJpeg(const std::string& s, FrameImage& image, std::string& error) {
    bool adobe = false;
    // Skips the two-byte start marker. From here at stands on a segment: FF, the marker, a
    // two-byte length, then the payload.
    std::size_t at = 2;
    while (at + 4 <= s.size()) {
        if (static_cast<std::uint8_t>(s[at]) != 0xFF) {
            return Fail(error, "the JPEG file is damaged");
        }
        const std::uint8_t marker = static_cast<std::uint8_t>(s[at + 1]);
        // Extra FF bytes may stand before a marker; moving on by one lets the last of them serve
        // as the marker's own FF.
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        // The length counts its own two bytes but not the marker's, so it is at least 2 and the
        // next segment is at + 2 + length: a segment at 2 with length 16 is followed by one at 20.
        const std::size_t length = Be16(s, at + 2);
        if (length < 2 || at + 2 + length > s.size()) {
            return Fail(error, "the JPEG file is damaged");
        }
        // Only noticed ahead of the frame header, since the walk returns there.
        if (marker == 0xEE && length >= 7 && s.compare(at + 4, 5, "Adobe") == 0) {
            adobe = true;
        }
        // C0 to CF start a frame, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditioning).
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            // The last byte read below is at + 9 and the segment ends before at + 2 + length, so 8
            // is the least length that covers it.
            if (length < 8) {
                return Fail(error, "the JPEG file is damaged");
            }
            image.encoding = FrameImage::Encoding::Dct;
            image.bitsPerComponent = 8;
            image.height = static_cast<int>(Be16(s, at + 5));
            image.width = static_cast<int>(Be16(s, at + 7));
            image.components = static_cast<std::uint8_t>(s[at + 9]);
            if (image.components != 1 && image.components != 3 && image.components != 4) {
                return Fail(error, "the JPEG file has an unusual number of colour components");
            }
            // Adobe's writers store CMYK inverted, so such an image is flagged for its colours to
            // be turned back.
            image.invertedCmyk = adobe && image.components == 4;
            if (!SensibleSize(image.width, image.height)) {
                return Fail(error, "the JPEG file's size is out of range");
            }
            return true;
        }
        // Scan data is not made of segments with lengths, so the walk cannot go on through it.
        if (marker == 0xDA) { // scan data before any frame header
            break;
        }
        at += 2 + length;
    }
    return Fail(error, "the JPEG file has no frame header");
}

// data is the payload's offset in the file, not a copy of it; length counts the payload alone.
struct PngChunk {
    std::size_t data = 0;
    std::size_t length = 0;
    std::string type;
};

// Walks the chunks after the signature; false when one runs past the end of the file.
template <class Visit> bool ForEachPngChunk(const std::string& s, Visit visit) {
    // Past the 8-byte signature, each chunk has 12 bytes besides its payload: length and type
    // before it, a checksum after it.
    std::size_t at = 8;
    while (at + 12 <= s.size()) {
        const std::size_t length = Be32(s, at);
        // The loop condition keeps this subtraction from wrapping, whereas at + 12 + length could
        // overflow a 32-bit size_t.
        if (length > s.size() - at - 12) {
            return false;
        }
        PngChunk chunk{at + 8, length, s.substr(at + 4, 4)};
        // The only way to succeed: a file that stops without IEND counts as cut short. IEND itself
        // is not visited.
        if (chunk.type == "IEND") {
            return true;
        }
        visit(chunk);
        at += 12 + length;
    }
    return false;
}

bool DescribePng(const std::string& s, FrameImage& image, std::string& error) {
    // 33 bytes are the signature (8) and a whole IHDR chunk (12 + 13), which covers the fixed
    // offsets read below.
    if (s.size() < 33 || s.compare(12, 4, "IHDR") != 0) {
        return Fail(error, "the PNG file has no header");
    }
    image.encoding = FrameImage::Encoding::PngFlate;
    image.width = static_cast<int>(Be32(s, 16));
    image.height = static_cast<int>(Be32(s, 20));
    image.bitsPerComponent = static_cast<std::uint8_t>(s[24]);
    const int colourType = static_cast<std::uint8_t>(s[25]);
    const int interlace = static_cast<std::uint8_t>(s[28]);
    // A stored size of 2^31 or more has turned negative in the cast to int and is refused here
    // along with zero.
    if (!SensibleSize(image.width, image.height)) {
        return Fail(error, "the PNG file's size is out of range");
    }
    // Interlaced rows and alpha channels have no PDF filter that takes them as they are.
    if (interlace != 0) {
        return Fail(error, "interlaced PNG files cannot go into the document unchanged");
    }
    // 0 is grey, 2 is RGB and 3 is an index into the palette, hence one component. The alpha types
    // 4 and 6 end in the last branch.
    if (colourType == 0) {
        image.components = 1;
    } else if (colourType == 2) {
        image.components = 3;
    } else if (colourType == 3) {
        image.components = 1;
    } else {
        return Fail(error, "PNG files with transparency cannot go into the document unchanged");
    }
    const int depth = image.bitsPerComponent;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
        return Fail(error, "the PNG file's bit depth is not valid");
    }
    bool sawData = false;
    const bool whole = ForEachPngChunk(s, [&](const PngChunk& chunk) {
        if (chunk.type == "PLTE") {
            image.palette.assign(s.begin() + static_cast<std::ptrdiff_t>(chunk.data),
                                 s.begin() +
                                     static_cast<std::ptrdiff_t>(chunk.data + chunk.length));
        } else if (chunk.type == "IDAT") {
            sawData = true;
        }
    });
    if (!whole || !sawData) {
        return Fail(error, "the PNG file is cut short");
    }
    if (colourType == 3) {
        // Three bytes an entry and at most 256 entries make 768.
        if (image.palette.empty() || image.palette.size() % 3 != 0 || image.palette.size() > 768) {
            return Fail(error, "the PNG file's palette is missing or damaged");
        }
    } else {
        image.palette.clear(); // a suggested palette of an RGB image is not its colour space
    }
    return true;
}

// Where the rows lie in the file. Kept apart from FrameImage because the extracted data has
// neither this row order nor this padding.
struct BmpLayout {
    std::size_t pixels = 0;
    int bits = 0;
    bool bottomUp = true;
    std::size_t stride = 0;
};

bool ReadBmpLayout(const std::string& s, FrameImage& image, BmpLayout& layout, std::string& error) {
    // 14 bytes of file header and the 40 of the smallest info header accepted here.
    if (s.size() < 54) {
        return Fail(error, "the BMP file is cut short");
    }
    const std::uint32_t headerSize = Le32(s, 14);
    if (headerSize < 40 || 14 + static_cast<std::size_t>(headerSize) > s.size()) {
        return Fail(error, "the BMP file's header is not one that is read here");
    }
    const auto width = static_cast<std::int32_t>(Le32(s, 18));
    const auto height = static_cast<std::int32_t>(Le32(s, 22));
    layout.bits = static_cast<int>(Le16(s, 28));
    const std::uint32_t compression = Le32(s, 30);
    if (compression != 0) {
        return Fail(error, "compressed BMP files are not read here");
    }
    // The sign of the height gives the row order: positive means the bottom row comes first.
    layout.bottomUp = height > 0;
    image.width = width;
    // INT32_MIN has no positive counterpart and negating it would overflow; as 0 it is refused by
    // the size check.
    image.height = height == INT32_MIN ? 0 : (height < 0 ? -height : height);
    if (!SensibleSize(image.width, image.height)) {
        return Fail(error, "the BMP file's size is out of range");
    }
    const int bits = layout.bits;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return Fail(error, "the BMP file's bit depth is not valid");
    }
    // File rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, so 16 bytes for 15 used.
    layout.stride = ((static_cast<std::size_t>(image.width) * bits + 31) / 32) * 4;
    layout.pixels = Le32(s, 10);
    // The first test keeps the subtraction in the second from wrapping.
    if (layout.pixels > s.size() || s.size() - layout.pixels < layout.stride * image.height) {
        return Fail(error, "the BMP file is cut short");
    }
    image.encoding = FrameImage::Encoding::Samples;
    // Up to 8 bits a pixel is a palette index and keeps its depth; deeper pixels become three
    // 8-bit components in BmpSamples.
    image.bitsPerComponent = bits <= 8 ? bits : 8;
    image.components = bits <= 8 ? 1 : 3;
    image.palette.clear();
    if (bits <= 8) {
        std::size_t count = Le32(s, 46);
        const std::size_t most = std::size_t{1} << bits;
        // 0 stands for a full table, and entries beyond what an index can reach are ignored.
        if (count == 0 || count > most) {
            count = most;
        }
        const std::size_t table = 14 + headerSize;
        // The table follows the header and must end before the pixels: 256 entries after a 40-byte
        // header end at 54 + 1024 = 1078.
        if (table + count * 4 > layout.pixels) {
            return Fail(error, "the BMP file's colour table is cut short");
        }
        // Indices past the table are black, as they show on a display.
        image.palette.assign(most * 3, 0);
        for (std::size_t i = 0; i < count; ++i) {
            // File entries are blue, green, red and an unused byte; the palette takes red, green,
            // blue.
            image.palette[i * 3] = static_cast<std::uint8_t>(s[table + i * 4 + 2]);
            image.palette[i * 3 + 1] = static_cast<std::uint8_t>(s[table + i * 4 + 1]);
            image.palette[i * 3 + 2] = static_cast<std::uint8_t>(s[table + i * 4]);
        }
    }
    return true;
}

// 5 bits widened to 8 by repeating their high bits, as the JPEG and PNG writers do: the 32
// levels stay 32 distinct levels.
std::uint8_t Widen5(std::uint32_t v) {
    // 31 gives 248 | 7 = 255, so full brightness stays full; a plain shift would stop at 248.
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}

// Checks nothing itself: the layout must come from a ReadBmpLayout that succeeded on these same
// bytes.
void BmpSamples(const std::string& s, const FrameImage& image, const BmpLayout& layout,
                std::string& data) {
    const std::size_t width = static_cast<std::size_t>(image.width);
    // Output rows end on a byte, not on 4: 10 pixels of 1 bit take 2 bytes, 5 pixels of 24 bits
    // take 15.
    const std::size_t rowOut =
        layout.bits <= 8 ? (width * static_cast<std::size_t>(layout.bits) + 7) / 8 : width * 3;
    data.resize(rowOut * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        // With 4 rows stored bottom up, output row 0 is file row 3.
        const int fileRow = layout.bottomUp ? image.height - 1 - y : y;
        const auto* in = reinterpret_cast<const std::uint8_t*>(s.data()) + layout.pixels +
                         layout.stride * static_cast<std::size_t>(fileRow);
        auto* out = reinterpret_cast<std::uint8_t*>(data.data()) + rowOut * y;
        if (layout.bits <= 8) {
            // Packed indices are copied as they are; taking rowOut bytes drops the file row's
            // padding.
            std::memcpy(out, in, rowOut);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, out += 3) {
            if (layout.bits == 16) {
                // Five bits each of red, green and blue from the top, the highest bit ignored:
                // 0x7C00 becomes 255, 0, 0.
                const std::uint32_t v =
                    in[x * 2] | (static_cast<std::uint32_t>(in[x * 2 + 1]) << 8);
                out[0] = Widen5((v >> 10) & 31);
                out[1] = Widen5((v >> 5) & 31);
                out[2] = Widen5(v & 31);
            } else {
                // 3 or 4 bytes a pixel, blue first; the fourth byte of a 32-bit pixel is skipped.
                const std::size_t step = static_cast<std::size_t>(layout.bits) / 8;
                out[0] = in[x * step + 2];
                out[1] = in[x * step + 1];
                out[2] = in[x * step];
            }
        }
    }
}

enum class Kind { Unknown, Jpeg, Png, Bmp };

// Goes by the leading bytes alone; a file's name plays no part.
Kind KindOf(const std::string& s) {
    if (s.size() >= 3 && s.compare(0, 3, "\xFF\xD8\xFF") == 0) {
        return Kind::Jpeg;
    }
    if (s.size() >= 8 && s.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) {
        return Kind::Png;
    }
    if (s.size() >= 2 && s.compare(0, 2, "BM") == 0) {
        return Kind::Bmp;
    }
    return Kind::Unknown;
}

} // namespace

bool DescribeFrameImage(const std::string& bytes, FrameImage& image, std::string& error) {
    // Clears what an earlier image left. After a failure the fields may be partly filled and must
    // not be used.
    image = FrameImage{};
    switch (KindOf(bytes)) {
    case Kind::Jpeg:
        return DescribeJpeg(bytes, image, error);
    case Kind::Png:
        return DescribePng(bytes, image, error);
    case Kind::Bmp: {
        BmpLayout layout;
        return ReadBmpLayout(bytes, image, layout, error);
    }
    case Kind::Unknown:
        break;
    }
    return Fail(error, "the file is not a JPEG, PNG or BMP image");
}

bool FrameImageData(const std::string& bytes, const FrameImage& image, std::string& data,
                    std::string& error) {
    // The description must be of these bytes: another image's would lay their data out wrong.
    FrameImage now;
    if (!DescribeFrameImage(bytes, now, error)) {
        return false;
    }
    if (now.encoding != image.encoding || now.width != image.width || now.height != image.height ||
        now.components != image.components || now.bitsPerComponent != image.bitsPerComponent ||
        now.palette != image.palette) {
        return Fail(error, "the file changed while the document was made");
    }
    switch (image.encoding) {
    case FrameImage::Encoding::Dct:
        data = bytes;
        return true;
    case FrameImage::Encoding::PngFlate:
        data.clear();
        // One compressed stream may be split over several IDAT chunks, so the payloads are joined
        // in file order. The walk's result needs no look, as describing these bytes above has
        // already found the chunks whole.
        ForEachPngChunk(bytes, [&](const PngChunk& chunk) {
            if (chunk.type == "IDAT") {
                data.append(bytes, chunk.data, chunk.length);
            }
        });
        return true;
    case FrameImage::Encoding::Samples: {
        BmpLayout layout;
        // Repeated only for the layout, which the description does not carry; the same call has
        // just succeeded on these bytes.
        ReadBmpLayout(bytes, now, layout, error);
        BmpSamples(bytes, image, layout, data);
        return true;
    }
    }
    return false;
}

bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
    }
    // One read of the size the file has, then smaller ones for anything it grew by.
    bytes.clear();
    // Where seeking fails, bytes stays empty and the loop below reads the whole content piece by
    // piece.
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
        }
        std::rewind(file.get());
    }
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    // Drops the zero bytes left over when the file gave less than its measured size.
    bytes.resize(got);
    char buffer[1 << 16];
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, got);
    }
    // fread returns 0 both at the end and on a failure; only this tells them apart.
    if (std::ferror(file.get()) != 0) {
        return Fail(error, "cannot read " + path + ": " + std::strerror(errno));
    }
    return true;
}
