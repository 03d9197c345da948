// Server images in formats Xvfb does not give (other byte orders, packed 24-bit, 10-bit
// channels, 4-bit indices) become the ScreenBitmap layouts the writers take.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "desktop/x11/X11PixelFormat.h"

namespace {

// One pixel format to build and what is expected of it: depth to the blue mask describe the server
// image, visualClass goes to PixelFormatOf separately because an XImage carries no visual class,
// and kind and outBits are the expected answer.
struct ImageSpec {
    const char* name;
    int depth;
    int bitsPerPixel;
    int byteOrder;
    unsigned long red, green, blue;
    int visualClass;
    X11PixelFormat::Kind kind;
    int outBits;
};

// GoogleTest finds this by argument lookup and prints the name in failure messages instead of the
// struct's raw bytes.
void PrintTo(const ImageSpec& spec, std::ostream* out) {
    *out << spec.name;
}

// A 3 x 2 image built by hand: Xlib packs the pixels by the format's rules.
class HandMadeImage {
public:
    explicit HandMadeImage(const ImageSpec& spec) {
        m_image.width = 3;
        m_image.height = 2;
        m_image.format = ZPixmap;
        m_image.byte_order = spec.byteOrder;
        m_image.bitmap_unit = 32;
        m_image.bitmap_bit_order = spec.byteOrder;
        m_image.bitmap_pad = 32;
        m_image.depth = spec.depth;
        m_image.bits_per_pixel = spec.bitsPerPixel;
        // Rows are padded to whole 32-bit units: three 24-bit pixels take 72 bits, so 12 bytes;
        // three 4-bit ones take 12 bits, so 4 bytes.
        m_image.bytes_per_line = ((3 * spec.bitsPerPixel + 31) / 32) * 4;
        m_image.red_mask = spec.red;
        m_image.green_mask = spec.green;
        m_image.blue_mask = spec.blue;
        m_data.assign(static_cast<std::size_t>(m_image.bytes_per_line) * 2, 0);
        // The image points into m_data, so the vector must not be resized after this, and a copy
        // of the object would still point at the first one's pixels.
        m_image.data = reinterpret_cast<char*>(m_data.data());
        // XInitImage checks the fields and installs the functions behind XPutPixel, so it has to
        // come after they are set; zero means it refused the format.
        m_ok = XInitImage(&m_image) != 0;
    }
    bool Ok() const { return m_ok; }
    XImage& Image() { return m_image; }

private:
    XImage m_image{};
    std::vector<std::uint8_t> m_data;
    bool m_ok = false;
};

// Full-scale channel values in a mask.
unsigned long Scale(unsigned long mask, int value255) {
    // The mask must have a bit set, or this loop finds no end; the index test, whose masks are
    // zero, doesn't come here.
    int shift = 0;
    while (((mask >> shift) & 1) == 0) {
        ++shift;
    }
    const unsigned long max = mask >> shift;
    // Adding 127 rounds to the nearest step. For mask 0x07E0 the shift is 5 and max is 63, so 255
    // gives 63 and lands as 0x07E0 again.
    return ((static_cast<unsigned long>(value255) * max + 127) / 255) << shift;
}

class X11PixelFormatTest : public testing::TestWithParam<ImageSpec> {};

// Only the little-endian formats with red in the highest bits and 16 or 32 bits a pixel keep a
// kind of their own; other byte orders, packed pixels, swapped channels and 10-bit channels are
// expected as 32-bit TrueColour.
const ImageSpec kSpecs[] = {
    {"Bgrx32", 24, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF, TrueColor, X11PixelFormat::Kind::Bgrx32,
     32},
    {"Rgb565", 16, 16, LSBFirst, 0xF800, 0x07E0, 0x1F, TrueColor, X11PixelFormat::Kind::Word16, 16},
    {"Rgb555", 15, 16, LSBFirst, 0x7C00, 0x03E0, 0x1F, TrueColor, X11PixelFormat::Kind::Word16, 16},
    {"Msb32", 24, 32, MSBFirst, 0xFF0000, 0xFF00, 0xFF, TrueColor, X11PixelFormat::Kind::TrueColour,
     32},
    {"Msb565", 16, 16, MSBFirst, 0xF800, 0x07E0, 0x1F, TrueColor, X11PixelFormat::Kind::TrueColour,
     32},
    {"Packed24", 24, 24, LSBFirst, 0xFF0000, 0xFF00, 0xFF, TrueColor,
     X11PixelFormat::Kind::TrueColour, 32},
    {"Bgr32", 24, 32, LSBFirst, 0xFF, 0xFF00, 0xFF0000, TrueColor, X11PixelFormat::Kind::TrueColour,
     32},
    {"Deep30", 30, 32, LSBFirst, 0x3FF00000, 0xFFC00, 0x3FF, TrueColor,
     X11PixelFormat::Kind::TrueColour, 32},
};

INSTANTIATE_TEST_SUITE_P(, X11PixelFormatTest, testing::ValuesIn(kSpecs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(X11PixelFormatTest, TrueColourPixelsKeepTheirColours) {
    const ImageSpec& spec = GetParam();
    HandMadeImage hand(spec);
    ASSERT_TRUE(hand.Ok());
    XImage& image = hand.Image();
    // Red, green, blue; white, black, a mixed colour.
    const int colours[6][3] = {{255, 0, 0},     {0, 255, 0}, {0, 0, 255},
                               {255, 255, 255}, {0, 0, 0},   {255, 0, 255}};
    for (int i = 0; i < 6; ++i) {
        XPutPixel(&image, i % 3, i / 3,
                  Scale(spec.red, colours[i][0]) | Scale(spec.green, colours[i][1]) |
                      Scale(spec.blue, colours[i][2]));
    }

    const X11PixelFormat format = PixelFormatOf(image, spec.visualClass);
    EXPECT_EQ(format.kind, spec.kind);
    // Fatal on a mismatch, since the buffer size and offsets below are worked out from outBits.
    ASSERT_EQ(format.bitsPerPixel, spec.outBits);

    // Into a wider buffer at column 2, as a grab that is partly off the screen does.
    const int bytes = spec.outBits / 8;
    const std::ptrdiff_t stride = 8 * bytes;
    // The 0xEE filling shows which bytes the conversion wrote.
    std::vector<std::uint8_t> out(stride * 2, 0xEE);
    ConvertImage(image, format, out.data(), stride, 2);
    for (int i = 0; i < 6; ++i) {
        // Pixel 4 is row 1, column 1 of the image, so column 3 of the buffer: at 32 bits that is
        // byte 32 + 12 = 44.
        const std::uint8_t* p = out.data() + (i / 3) * stride + (2 + i % 3) * bytes;
        int r = 0, g = 0, b = 0;
        if (spec.outBits == 32) {
            b = p[0];
            g = p[1];
            r = p[2];
            EXPECT_EQ(p[3], 0) << "pixel " << i;
        } else {
            const unsigned word = p[0] | (p[1] << 8);
            // A channel only partly set becomes -1, which equals no expected colour and so fails
            // below.
            r = (word & format.redMask) == format.redMask ? 255 : (word & format.redMask ? -1 : 0);
            g = (word & format.greenMask) == format.greenMask ? 255
                                                              : (word & format.greenMask ? -1 : 0);
            b = (word & format.blueMask) == format.blueMask ? 255
                                                            : (word & format.blueMask ? -1 : 0);
        }
        EXPECT_EQ(r, colours[i][0]) << "pixel " << i;
        EXPECT_EQ(g, colours[i][1]) << "pixel " << i;
        EXPECT_EQ(b, colours[i][2]) << "pixel " << i;
    }
    // Nothing outside the image's columns was touched.
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[stride - 1], 0xEE);
}

TEST(X11PixelFormat, IndicesOfAnySizeBecomeOneByteEach) {
    for (const int bits : {8, 4}) {
        HandMadeImage hand(
            {"", bits, bits, MSBFirst, 0, 0, 0, PseudoColor, X11PixelFormat::Kind::Index8, 8});
        ASSERT_TRUE(hand.Ok());
        XImage& image = hand.Image();
        // All fit in four bits, so the same values serve both depths.
        const unsigned long indices[6] = {0, 1, 5, 15, 9, 3};
        for (int i = 0; i < 6; ++i) {
            XPutPixel(&image, i % 3, i / 3, indices[i]);
        }
        const X11PixelFormat format = PixelFormatOf(image, PseudoColor);
        EXPECT_EQ(format.kind,
                  bits == 8 ? X11PixelFormat::Kind::Index8 : X11PixelFormat::Kind::Indexed);
        ASSERT_EQ(format.bitsPerPixel, 8);
        std::vector<std::uint8_t> out(8, 0xEE);
        // Rows of four bytes with the image at column 1: the first byte of each row must stay
        // 0xEE.
        ConvertImage(image, format, out.data(), 4, 1);
        EXPECT_THAT(out, testing::ElementsAre(0xEE, 0, 1, 5, 0xEE, 15, 9, 3)) << bits << " bits";
    }
}

} // namespace
