/*
 * Copies part of a window into a bitmap compatible with the display and reads it back as raw
 * pixels, top row first, in the display's own depth where that is a listed one. DisplayFormat
 * picks the depth and channel masks, SystemPalette supplies the palette at 8 bits and below, and
 * Grab fills frame only once the pixels have been read. The order matters: the bitmap leaves its
 * context before the first GetDIBits, and the format is known before the buffer is sized.
 */
#include "desktop/win32/Win32ScreenGrabber.h"

#include <array>

#include "base/win32/Win32Handles.h"
#include "base/win32/Win32Text.h"
#include "desktop/Desktop.h"
#include "desktop/GrabBuffer.h"

namespace {
// A BITMAPINFO with room for a full colour table (or the three masks of BI_BITFIELDS).
struct BitmapInfo {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 256> colours;
};

struct PixelFormat {
    int bits = 32;
    DWORD compression = BI_RGB;
    std::uint32_t masks[3] = {0, 0, 0};
};

// The display's format as a DIB gives it back without conversion: the device's bits per pixel;
// at 16 bits the bitmap's own channel masks.
PixelFormat DisplayFormat(HDC windowDc, HBITMAP bitmap) {
    PixelFormat format;
    // Planes count too: 4 planes of 1 bit make 4. A depth not listed below keeps the default of 32
    // bits, and GetDIBits converts to that.
    const int bits = GetDeviceCaps(windowDc, BITSPIXEL) * GetDeviceCaps(windowDc, PLANES);
    if (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32) {
        format.bits = bits;
    } else if (bits == 15 || bits == 16) {
        format.bits = 16;
        format.compression = BI_BITFIELDS;
        // 5, 6 and 5 bits: what remains in force if the bitmap does not tell its masks.
        format.masks[0] = 0xF800;
        format.masks[1] = 0x07E0;
        format.masks[2] = 0x001F;
        // First the header, then (asked again with BI_BITFIELDS) the bitmap's own masks.
        BitmapInfo info{};
        // biBitCount is left 0, which asks GetDIBits for the header alone.
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        if (GetDIBits(windowDc, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                      DIB_RGB_COLORS) != 0 &&
            info.header.biBitCount == 16) {
            if (info.header.biCompression == BI_BITFIELDS &&
                GetDIBits(windowDc, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                          DIB_RGB_COLORS) != 0) {
                const auto* masks = reinterpret_cast<const DWORD*>(info.colours.data());
                if (masks[0] != 0 && masks[1] != 0 && masks[2] != 0) {
                    format.masks[0] = masks[0];
                    format.masks[1] = masks[1];
                    format.masks[2] = masks[2];
                }
            } else if (info.header.biCompression == BI_RGB) {
                // BI_RGB at 16 bits means 5 bits a channel with the top bit unused. The
                // compression stays BI_BITFIELDS, so Grab asks for the pixels with these masks
                // spelled out.
                format.masks[0] = 0x7C00;
                format.masks[1] = 0x03E0;
                format.masks[2] = 0x001F;
            }
        }
    }
    return format;
}

// The system palette's first 255 entries as a logical palette, which the pixel read realises.
PaletteHandle SystemPalette(HDC windowDc) {
    struct {
        WORD version;
        WORD count;
        std::array<PALETTEENTRY, 256> entries;
    } record{};
    record.version = 0x300;
    record.count =
        static_cast<WORD>(GetSystemPaletteEntries(windowDc, 0, 255, record.entries.data()));
    // A display without a system palette has no entries; null makes Grab use the stock palette.
    if (record.count == 0) {
        return nullptr;
    }
    return PaletteHandle(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&record)));
}
} // namespace

bool Win32ScreenGrabber::Grab(HWND window, int x, int y, int w, int h, ScreenBitmap& frame,
                              std::string& error) {
    frame = ScreenBitmap{};
    if (!IsWindow(window)) {
        error = kTargetGoneError;
        return false;
    }

    // So that a call failing without setting a code does not report an older one.
    SetLastError(ERROR_SUCCESS);
    const WindowDc windowDc(window, true);
    if (windowDc.get() == nullptr) {
        error = LastErrorReason("GetWindowDC");
        return false;
    }
    const MemoryDc memoryDc(CreateCompatibleDC(windowDc.get()));
    if (!memoryDc) {
        error = LastErrorReason("CreateCompatibleDC");
        return false;
    }
    // Made from the window's context: a new memory context holds a monochrome bitmap, and one
    // compatible with it would be monochrome too.
    const BitmapHandle bitmap(CreateCompatibleBitmap(windowDc.get(), w, h));
    if (!bitmap) {
        error = LastErrorReason("CreateCompatibleBitmap");
        return false;
    }
    {
        const SelectedObject selected(memoryDc.get(), bitmap.get());
        if (!selected.Ok()) {
            error = LastErrorReason("SelectObject");
            return false;
        }
        // Whatever the copy does not reach stays black, as off the screen on the X11 backend.
        PatBlt(memoryDc.get(), 0, 0, w, h, BLACKNESS);
        if (!BitBlt(memoryDc.get(), 0, 0, w, h, windowDc.get(), x, y, SRCCOPY)) {
            error = LastErrorReason("BitBlt");
            return false;
        }
    } // GetDIBits wants the bitmap out of every context

    const PixelFormat format = DisplayFormat(windowDc.get(), bitmap.get());
    std::ptrdiff_t stride = 0;
    // GetDIBits pads each row to a multiple of four bytes, so a row can be longer than its pixels:
    // 5 pixels of 24 bits take 15 bytes in a row of 16.
    if (!SizeGrabBuffer(m_pixels, w, h, format.bits, stride, error)) {
        return false;
    }

    BitmapInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = w;
    info.header.biHeight = -h; // top row first
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(format.bits);
    info.header.biCompression = format.compression;
    if (format.compression == BI_BITFIELDS) {
        auto* masks = reinterpret_cast<DWORD*>(info.colours.data());
        masks[0] = format.masks[0];
        masks[1] = format.masks[1];
        masks[2] = format.masks[2];
    }

    int rows = 0;
    if (format.bits <= 8) {
        // The colour table comes from the palette realised in the screen's context.
        const PaletteHandle palette = SystemPalette(windowDc.get());
        const WindowDc screenDc(nullptr, false);
        if (screenDc.get() == nullptr) {
            error = LastErrorReason("GetDC");
            return false;
        }
        HPALETTE inForce =
            palette ? palette.get() : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
        // Declared last, so it ends before the context and the palette it works on.
        const SelectedPalette selected(screenDc.get(), inForce);
        rows = GetDIBits(screenDc.get(), bitmap.get(), 0, static_cast<UINT>(h), m_pixels.data(),
                         reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    } else {
        rows = GetDIBits(windowDc.get(), bitmap.get(), 0, static_cast<UINT>(h), m_pixels.data(),
                         reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    }
    if (rows == 0) {
        error = LastErrorReason("GetDIBits");
        return false;
    }

    frame.width = w;
    frame.height = h;
    frame.bitsPerPixel = format.bits;
    // Borrowed: the next Grab on this object reuses the buffer, so a caller that keeps the picture
    // longer must copy it.
    frame.pixels = m_pixels.data();
    frame.stride = stride;
    if (format.bits == 16) {
        frame.redMask = format.masks[0];
        frame.greenMask = format.masks[1];
        frame.blueMask = format.masks[2];
    }
    if (format.bits <= 8) {
        // 2, 16 or 256 colours for 1, 4 or 8 bits, never more than info.colours holds; GetDIBits
        // has filled them in.
        const std::size_t entries = std::size_t{1} << format.bits;
        frame.colours.resize(entries);
        for (std::size_t i = 0; i < entries; ++i) {
            const RGBQUAD& c = info.colours[i];
            frame.colours[i] = RgbQuad{c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
        }
    }
    return true;
}
