#include "imaging/GrabWindowRegion.h"

#include <algorithm>

#include "app/CaptureApp.h"
#include "imaging/BmpFile.h"
#include "imaging/Dib.h"
#include "imaging/JpegFile.h"
#include "imaging/PngFile.h"
#include "platform/Platform.h"

namespace {

// A palette display's logical palette holds the system palette's first 255 entries; the DIB
// takes the last entry from the display's colours.
constexpr std::size_t kLogicalPaletteEntries = 255;

int Fail(std::string* reason, std::string text) {
    if (reason) {
        *reason = std::move(text);
    }
    return 0;
}

} // namespace

int GrabWindowRegion(const char* path, WindowId target, int x, int y, int w, int h,
                     std::string* reason) {
    const std::string name = path ? path : "";
    ScreenBitmap frame;
    std::string why;
    if (!Platform().GrabWindowPixels(target, x, y, w, h, frame, why)) {
        return Fail(reason, "cannot grab the target window for " + name + ": " + why);
    }

    const CCaptureApp& app = CaptureApp();
    if (app.m_nImgType == IMAGE_TYPE_JPG) {
        return WriteJpegFile(path, frame, app.m_nJpgQuality, reason) ? 1 : 0;
    }
    if (app.m_nImgType == IMAGE_TYPE_PNG) {
        return WritePngFile(path, frame, reason) ? 1 : 0;
    }

    Palette palette;
    if (frame.bitsPerPixel <= 8) {
        const std::size_t count = std::min(frame.colours.size(), kLogicalPaletteEntries);
        palette.assign(frame.colours.begin(), frame.colours.begin() + count);
    }
    const auto dib = BitmapToDib(frame, BI_RGB, palette.empty() ? nullptr : &palette, &why);
    if (!dib) {
        return Fail(reason, "cannot convert the frame for " + name + ": " + why);
    }
    return WriteDibFile(path, &*dib, reason);
}
