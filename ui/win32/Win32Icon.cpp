/*
 * Turns an ARGB picture into a Windows icon by building the two bitmaps CreateIconIndirect needs:
 * a 32-bit one with the pixels and their alpha, and a 1-bit mask derived from that alpha. An empty
 * picture or a failed bitmap yields a null handle, which callers must test for. Both bitmaps
 * belong to local handles and last only until the function returns.
 */
#include "ui/win32/Win32Icon.h"

#include <cstring>
#include <vector>

IconHandle CreateIconFromImage(const IconImage& image) {
    if (image.argb == nullptr || image.width <= 0 || image.height <= 0) {
        return nullptr;
    }
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = image.width;
    header.bV5Height = -image.height; // top row first, as the picture is stored
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;

    void* bits = nullptr;
    const WindowDc screen(nullptr, false);
    const BitmapHandle colour(CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(&header),
                                               DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!colour || bits == nullptr) {
        return nullptr;
    }
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    // Rows of 32-bit pixels need no padding, so the whole picture goes over in one copy.
    std::memcpy(bits, image.argb, count * sizeof(std::uint32_t));
    GdiFlush();

    // The mask: a set bit is a transparent pixel. Rows are padded to 16 bits.
    const int maskStride = ((image.width + 15) / 16) * 2;
    // Starts with every pixel opaque. A width of 17 takes 4 bytes a row, not 3.
    std::vector<std::uint8_t> maskBits(static_cast<std::size_t>(maskStride) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Only alpha 0 is masked out; alpha 1 already counts as opaque. The leftmost pixel is
            // the high bit: x = 10 sets 0x20 in byte 1 of its row.
            if ((image.argb[static_cast<std::size_t>(y) * image.width + x] >> 24) == 0) {
                maskBits[static_cast<std::size_t>(y) * maskStride + x / 8] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
    }
    const BitmapHandle mask(CreateBitmap(image.width, image.height, 1, 1, maskBits.data()));
    if (!mask) {
        return nullptr;
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    // The icon takes copies of both bitmaps.
    return IconHandle(CreateIconIndirect(&info));
}
