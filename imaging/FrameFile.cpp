/*
 * Saves one grabbed frame by routing it on its type code: codes 2 and 3 go straight to the JPEG
 * and PNG writers, and any other code is converted to a DIB in memory and written from there. The
 * overload taking a FrameFormat only unpacks its fields into the longer call. Every route returns
 * 1 or 0 and shares the caller's error string.
 */
#include "imaging/FrameFile.h"

#include <algorithm>

#include "imaging/BmpFile.h"
#include "imaging/Dib.h"
#include "imaging/ImageType.h"
#include "imaging/JpegFile.h"
#include "imaging/PngFile.h"

namespace {
// A palette display's logical palette holds the system palette's first 255 entries; the DIB
// takes the last entry from the display's colours.
constexpr std::size_t kLogicalPaletteEntries = 255;
} // namespace

int SaveFrame(const char* path, const ScreenBitmap& frame, std::int32_t imageType,
              std::int32_t jpegQuality, std::int32_t pngLevel, std::string& error,
              PngStreamMemory* pngMemory) {
    const std::string name = path ? path : "";
    if (imageType == IMAGE_TYPE_JPG) {
        return WriteJpegFile(path, frame, jpegQuality, error) ? 1 : 0;
    }
    if (imageType == IMAGE_TYPE_PNG) {
        return WritePngFile(path, frame, pngLevel, error, pngMemory) ? 1 : 0;
    }

    Palette palette;
    if (frame.bitsPerPixel <= 8) {
        // A table of 256 colours gives 255 entries here, one of 16 gives all 16.
        const std::size_t count = std::min(frame.colours.size(), kLogicalPaletteEntries);
        palette.assign(frame.colours.begin(), frame.colours.begin() + count);
    }
    std::string why;
    // Above 8 bits, or with an empty colour table, palette has stayed empty and null is passed
    // instead.
    const auto dib = BitmapToDib(frame, BI_RGB, palette.empty() ? nullptr : &palette, why);
    if (!dib) {
        error = "cannot convert the frame for " + name + ": " + why;
        return 0;
    }
    return WriteDibFile(path, &*dib, error);
}

int SaveFrame(const char* path, const ScreenBitmap& frame, const FrameFormat& format,
              std::string& error) {
    return SaveFrame(path, frame, static_cast<std::int32_t>(format.type), format.jpegQuality,
                     format.pngLevel, error, format.pngMemory);
}
