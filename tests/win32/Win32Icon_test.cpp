// The window icon made from the program's picture: drawn as the system draws icons, it shows the
// picture the right way up, with the background through its transparent pixels.
#include "ui/win32/Win32Icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "res/AppIcon.h"

namespace {

// The canvas is filled with this before the icon is drawn, so afterwards a transparent picture
// pixel must still read as this value and an opaque one as its own colour.
constexpr std::uint32_t kBackground = 0x00FF00FF; // magenta, 0x00RRGGBB

TEST(Win32Icon, DrawsThePictureUprightOverTheBackground) {
    const IconImage& picture = AppIcon();
    const IconHandle icon = CreateIconFromImage(picture);
    ASSERT_TRUE(icon);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height; // top row first, as the picture
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const MemoryDc dc(CreateCompatibleDC(nullptr));
    const BitmapHandle canvas(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(canvas);
    const SelectedObject selected(dc.get(), canvas.get());
    auto* pixels = static_cast<std::uint32_t*>(bits);
    const int count = picture.width * picture.height;
    for (int i = 0; i < count; ++i) {
        pixels[i] = kBackground;
    }
    ASSERT_TRUE(DrawIconEx(dc.get(), 0, 0, icon.get(), picture.width, picture.height, 0, nullptr,
                           DI_NORMAL));
    // GDI may batch drawing calls, so the batch is flushed before the bitmap's memory is read
    // directly.
    GdiFlush();

    // The mask, for displays that draw icons without alpha: a set bit lets the background in.
    ICONINFO parts{};
    // GetIconInfo creates both bitmaps for the caller, who must delete them, hence the two
    // handles.
    ASSERT_TRUE(GetIconInfo(icon.get(), &parts));
    const BitmapHandle mask(parts.hbmMask);
    const BitmapHandle colour(parts.hbmColor);
    // At 1 bit per pixel GetDIBits also writes a two-entry colour table after the header;
    // BITMAPINFO has room for one.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } maskInfo{};
    maskInfo.header = info.bmiHeader;
    maskInfo.header.biBitCount = 1;
    // DIB rows are padded to 4 bytes: a width of 32 takes 4 bytes, 33 takes 8.
    const int maskStride = (picture.width + 31) / 32 * 4;
    std::vector<std::uint8_t> maskBits(static_cast<std::size_t>(maskStride) * picture.height);
    ASSERT_EQ(GetDIBits(dc.get(), mask.get(), 0, picture.height, maskBits.data(),
                        reinterpret_cast<BITMAPINFO*>(&maskInfo), DIB_RGB_COLORS),
              picture.height);

    int opaque = 0;
    for (int i = 0; i < count; ++i) {
        const int x = i % picture.width;
        const int y = i / picture.width;
        const std::uint32_t argb = picture.argb[i];
        // Only alpha 0 counts as transparent; a partly transparent pixel would be blended and fail
        // the exact colour comparison below.
        const bool transparent = (argb >> 24) == 0;
        opaque += transparent ? 0 : 1;
        ASSERT_EQ(pixels[i] & 0x00FFFFFF, transparent ? kBackground : argb & 0x00FFFFFF)
            << "drawn at " << x << "," << y;
        // The leftmost pixel is the highest bit: x = 10 is byte 1, bit 0x20.
        const bool maskBit =
            (maskBits[static_cast<std::size_t>(y) * maskStride + x / 8] & (0x80 >> (x % 8))) != 0;
        ASSERT_EQ(maskBit, transparent) << "mask at " << x << "," << y;
    }
    // A blank or fully opaque picture would leave half of the checks above untried.
    EXPECT_GT(opaque, count / 4);
    EXPECT_LT(opaque, count);
}

TEST(Win32Icon, NoPictureGivesNoIcon) {
    EXPECT_FALSE(CreateIconFromImage(IconImage{}));
    const std::uint32_t one = 0xFF000000;
    EXPECT_FALSE(CreateIconFromImage(IconImage{0, 1, &one}));
}

} // namespace
