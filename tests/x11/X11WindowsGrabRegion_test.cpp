// GrabWindowRegion over the real X11 backend: the files it writes from a sample target on Xvfb
// (with openbox) at depths 24, 16 and 8 show what the target drew, as BMP, JPEG and PNG; a PNG
// holds exactly the pixels of the grab.
#include "X11WindowsFixture.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "FramePixels.h"
#include "PngDecode.h"
#include "SettingsFormat.h"
#include "app/CaptureApp.h"
#include "desktop/Desktop.h"
#include "desktop/x11/X11Desktop.h"
#include "imaging/GrabWindowRegion.h"
#include "ui/fltk/FltkConnectionPump.h"
#include "ui/fltk/FltkUi.h"

using namespace x11test;
using sample_target::Rgb;

namespace {

// The first two tests give this size to the target, to the grab and to MarkerBox alike; the
// expected picture holds only while all three agree.
constexpr int kWidth = 96;
constexpr int kHeight = 72;

// A decoded file in one common form, so the same pixel comparison serves BMP, JPEG and PNG.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // top row first
    // Not bounds-checked: x and y must lie inside the picture. In a picture 96 wide, (5, 2) is
    // entry 2 * 96 + 5 = 197.
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A file that cannot be opened gives an empty vector, which DecodeBmp and DecodeJpeg turn into a
// plain failure.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian read of up to 4 bytes: it starts at the last byte, so the one at `at` ends up
// lowest. Bytes 60 00 (hex) give 0x60 = 96. Reading past the end throws, through at().
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b.at(at + i);
    }
    return v;
}

// BI_RGB BMP files of 8, 16 (5-5-5), 24 and 32 bits per pixel, bottom-up.
bool DecodeBmp(const std::string& path, Picture& picture) {
    const auto b = ReadFile(path);
    // 54 bytes are the 14-byte file header plus a 40-byte info header, so the fixed fields read
    // below are present. The field at 30 is the compression, 0 for BI_RGB.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le(b, 30, 4) != 0) {
        return false;
    }
    const std::uint32_t offset = Le(b, 10, 4);
    const std::uint32_t headerSize = Le(b, 14, 4);
    picture.width = static_cast<int>(Le(b, 18, 4));
    picture.height = static_cast<int>(Le(b, 22, 4));
    const int bits = static_cast<int>(Le(b, 28, 2));
    // BMP rows are padded to whole 4-byte units. At 24 bits, 5 pixels take 15 bytes but a stride
    // of 16; 96 pixels take 288 and need no padding.
    const std::size_t stride = ((static_cast<std::size_t>(picture.width) * bits + 31) / 32) * 4;
    if (b.size() < offset + stride * picture.height) {
        return false;
    }
    picture.pixels.clear();
    for (int y = 0; y < picture.height; ++y) {
        // The last stored row is the top one: with 72 rows, y = 0 reads from 71 strides past the
        // pixel offset.
        const std::size_t row = offset + (picture.height - 1 - y) * stride;
        for (int x = 0; x < picture.width; ++x) {
            Rgb c;
            if (bits == 32 || bits == 24) {
                const std::size_t p = row + x * (bits / 8);
                c = {b[p + 2], b[p + 1], b[p]};
            } else if (bits == 16) {
                const unsigned w = Le(b, row + x * 2, 2);
                // Each 5-bit channel is scaled to 0..255, rounding down: 31 becomes 255 and 16
                // becomes 131. The top bit is ignored.
                c = {static_cast<std::uint8_t>(((w >> 10) & 31) * 255 / 31),
                     static_cast<std::uint8_t>(((w >> 5) & 31) * 255 / 31),
                     static_cast<std::uint8_t>((w & 31) * 255 / 31)};
            } else if (bits == 8) {
                // The palette follows the info header, 4 bytes an entry in blue, green, red order.
                // With a 40-byte header, index 3 is at 14 + 40 + 12 = 66.
                const std::size_t entry = 14 + headerSize + b[row + x] * 4;
                c = {b.at(entry + 2), b.at(entry + 1), b.at(entry)};
            } else {
                return false;
            }
            picture.pixels.push_back(c);
        }
    }
    return true;
}

// `pub` has to stay the first member: libjpeg hands back only a pointer to it, and the error
// handler casts that to the whole struct to reach `jump`.
struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

bool DecodeJpeg(const std::string& path, Picture& picture) {
    const auto bytes = ReadFile(path);
    if (bytes.empty()) {
        return false;
    }
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.pub);
    // libjpeg's default error_exit ends the process, which would take the whole test run with it;
    // this one jumps back into DecodeJpeg, which then returns false.
    errors.pub.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<JpegErrors*>(c->err)->jump, 1);
    };
    // Set before the first call that can raise an error. cinfo starts zeroed, so destroying it
    // frees nothing if creation itself failed.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // libjpeg reads from this buffer without copying it, so `bytes` must live until decompression
    // ends.
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Must stand between these two calls: reading the header sets a default output colour space,
    // and starting fixes the one in use. RGB makes each row width * 3 bytes.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    picture.width = static_cast<int>(cinfo.output_width);
    picture.height = static_cast<int>(cinfo.output_height);
    picture.pixels.clear();
    std::vector<std::uint8_t> row(picture.width * 3);
    // jpeg_read_scanlines advances output_scanline itself; all rows must be read before
    // jpeg_finish_decompress.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        for (int x = 0; x < picture.width; ++x) {
            picture.pixels.push_back({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool DecodePngFile(const std::string& path, Picture& picture) {
    const auto bytes = ReadFile(path);
    const DecodedPng png = DecodePng(std::string(bytes.begin(), bytes.end()));
    if (!png.ok) {
        return false;
    }
    picture.width = png.width;
    picture.height = png.height;
    picture.pixels.clear();
    for (int y = 0; y < png.height; ++y) {
        for (int x = 0; x < png.width; ++x) {
            const Rgb8 c = png.At(x, y);
            picture.pixels.push_back({c.red, c.green, c.blue});
        }
    }
    return true;
}

// Compares the pixel's side of the box with that of eight points `distance` away, straight and
// diagonal. With 4, a pixel 3 left of a wide box counts as near, since the point 4 to its right is
// inside. `distance` must be positive, or the loops would not advance.
bool NearEdge(const sample_target::Box& box, int x, int y, int distance) {
    const bool inside = box.Contains(x, y);
    for (int dy = -distance; dy <= distance; dy += distance) {
        for (int dx = -distance; dx <= distance; dx += distance) {
            if (box.Contains(x + dx, y + dy) != inside) {
                return true;
            }
        }
    }
    return false;
}

class X11GrabWindowRegionTest : public X11WindowsFixture, public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        StartServer({GetParam(), true});
        // A failed ASSERT in StartServer returns only from StartServer, so SetUp has to stop here
        // itself.
        if (HasFatalFailure()) {
            return;
        }
        // The whole backend, FLTK half included, as the program runs it.
        setenv("DISPLAY", m_server->DisplayName().c_str(), 1);
        std::string error;
        // Neither Open is given a display name, hence DISPLAY is set first. The desktop is opened
        // only if the UI was, so `error` belongs to the one that failed.
        ASSERT_TRUE(m_ui.Open(error) && m_desktop.Open(error)) << error;
        SetUi(&m_ui);
        SetDesktop(&m_desktop);
    }
    void TearDown() override {
        // The globals are cleared while the fixture's members still exist, so they never point at
        // destroyed objects.
        SetDesktop(nullptr);
        SetUi(nullptr);
    }

    FltkUi m_ui;
    // The callback uses m_ui, so m_ui is declared first: it is built before the desktop and
    // destroyed after it.
    X11Desktop m_desktop{&FltkConnectionPump::Start,
                         [this](WindowId window) { return m_ui.IsOwnWindow(window); }};
};

INSTANTIATE_TEST_SUITE_P(, X11GrabWindowRegionTest, testing::Values(24, 16, 8),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

TEST_P(X11GrabWindowRegionTest, FilesShowTheTargetsClientArea) {
    auto& target = StartTarget(
        {"--pos", "30,40", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight)});
    const auto [clientX, clientY] = ClientOrigin(target.Window());
    // The region is counted from the frame's corner, which openbox puts at --pos. A client
    // starting at (31, 60) would give the offset (1, 20).
    const int cx = clientX - 30;
    const int cy = clientY - 40;
    const sample_target::Box marker = sample_target::MarkerBox(0, kWidth, kHeight);

    struct Case {
        std::int32_t type;
        const char* name;
        int tolerance; // on top of the display's own rounding
    };
    const Case cases[] = {{IMAGE_TYPE_BMP, "/frame0001.bmp", 0},
                          {IMAGE_TYPE_JPG, "/frame0001.jpg", 6},
                          {IMAGE_TYPE_PNG, "/frame0001.png", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The call takes no format argument; the image type and JPEG quality come from this shared
        // state, so each case sets them before grabbing.
        CaptureApp().m_nImgType = c.type;
        CaptureApp().m_nJpgQuality = 100;
        const std::string path = m_dir + c.name;
        std::string reason;
        ASSERT_EQ(GrabWindowRegion(Desktop(), path.c_str(), target.Window(), cx, cy, kWidth,
                                   kHeight, SettingsFormat(), reason),
                  1)
            << reason;
        Picture picture;
        ASSERT_TRUE(c.type == IMAGE_TYPE_BMP   ? DecodeBmp(path, picture)
                    : c.type == IMAGE_TYPE_JPG ? DecodeJpeg(path, picture)
                                               : DecodePngFile(path, picture));
        ASSERT_EQ(picture.width, kWidth);
        ASSERT_EQ(picture.height, kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // JPEG blurs edges: look only at pixels 4 or more away from the marker's edge.
                const bool inside = marker.Contains(x, y);
                if (c.tolerance > 0 && NearEdge(marker, x, y, 4)) {
                    continue;
                }
                const Rgb want =
                    inside ? sample_target::MarkerColour(0) : sample_target::LayerColour(0);
                const Rgb got = picture.At(x, y);
                // The two allowances add up: a JPEG at depth 16 may be off by 6 + 8 = 14 a
                // channel, a BMP or PNG at depth 24 by nothing.
                const int tolerance = c.tolerance + (GetParam() == 16 ? 8 : 0);
                // `wrong` rises only for a pixel out of tolerance. The first three are printed;
                // the rest are just counted for the check after the loops.
                if ((std::abs(got.r - want.r) > tolerance || std::abs(got.g - want.g) > tolerance ||
                     std::abs(got.b - want.b) > tolerance) &&
                    ++wrong <= 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(got.r) << ","
                                  << int(got.g) << "," << int(got.b);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_P(X11GrabWindowRegionTest, PngHoldsTheGrabbedPixelsExactly) {
    auto& target = StartTarget(
        {"--pos", "30,40", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight)});
    const auto [clientX, clientY] = ClientOrigin(target.Window());
    const int cx = clientX - 30;
    const int cy = clientY - 40;
    ScreenBitmap frame;
    std::string reason;
    ASSERT_TRUE(m_desktop.GrabWindowPixels(target.Window(), cx, cy, kWidth, kHeight, frame, reason))
        << reason;
    // A depth 24 display stores each pixel in 32 bits; the other two depths use as many bits as
    // their depth.
    EXPECT_EQ(frame.bitsPerPixel, GetParam() == 24 ? 32 : GetParam());
    // Copies whole strides, padding included, so frame.stride still fits the copy.
    const std::vector<std::uint8_t> pixels(frame.pixels, frame.pixels + frame.stride * kHeight);
    frame.pixels = pixels.data(); // the next grab reuses the backend's buffer

    CaptureApp().m_nImgType = IMAGE_TYPE_PNG;
    const std::string path = m_dir + "/frame0001.png";
    ASSERT_EQ(GrabWindowRegion(Desktop(), path.c_str(), target.Window(), cx, cy, kWidth, kHeight,
                               SettingsFormat(), reason),
              1)
        << reason;
    const auto bytes = ReadFile(path);
    const DecodedPng png = DecodePng(std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(png.ok) << png.error;
    // Depth 8 pixels are palette indexes and stay so in the PNG; the other depths are written as
    // RGB without alpha.
    EXPECT_EQ(png.colourType, GetParam() == 8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB);
    std::string first;
    EXPECT_EQ(DifferentPixels(frame, png, &first), 0) << first;
}

TEST_P(X11GrabWindowRegionTest, AGoneTargetGivesNoFileAndAReason) {
    auto& target = StartTarget({"--pos", "30,40"});
    const WindowId id = target.Window();
    target.Process().Stop();
    // The server drops the window some time after the process stops; an empty title shows it is
    // gone, so the grabs below cannot still find it.
    ASSERT_TRUE(Eventually([&] { return m_windows.GetWindowText(id).empty(); }));
    for (const std::int32_t type : {IMAGE_TYPE_BMP, IMAGE_TYPE_JPG, IMAGE_TYPE_PNG}) {
        CaptureApp().m_nImgType = type;
        const std::string path = m_dir + "/gone.img";
        std::string reason;
        EXPECT_EQ(
            GrabWindowRegion(Desktop(), path.c_str(), id, 0, 0, 20, 20, SettingsFormat(), reason),
            0);
        EXPECT_NE(reason.find(kTargetGoneError), std::string::npos) << reason;
        // All three types use one path, so a file left by an earlier type would fail the later
        // ones too.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

} // namespace
