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

// Whether a backend can be asked for the rectangle; error says why not and what to change.
bool CheckGrabSize(int w, int h, std::string& error) {
    const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (w <= 0 || h <= 0) {
        error =
            "the rectangle to grab is " + size + ": set a width and a height of at least 1 in Cfg";
        return false;
    }
    if (w > kMaxGrabSide || h > kMaxGrabSide || std::int64_t{w} * h > kMaxGrabPixels) {
        error = "the rectangle to grab, " + size + ", is larger than a grab can be (" +
                std::to_string(kMaxGrabSide) + " pixels a side, " + std::to_string(kMaxGrabPixels) +
                " in all): set a smaller width and height in Cfg";
        return false;
    }
    return true;
}

} // namespace

int GrabWindowRegion(const char* path, WindowId target, int x, int y, int w, int h,
                     std::string& error) {
    ScreenBitmap frame;
    if (!GrabFrame(path ? path : "", target, x, y, w, h, frame, error)) {
        return 0;
    }
    return SaveFrame(path, frame, error);
}

bool GrabFrame(const std::string& name, WindowId target, int x, int y, int w, int h,
               ScreenBitmap& frame, std::string& error) {
    std::string why;
    if (!CheckGrabSize(w, h, why) || !Platform().GrabWindowPixels(target, x, y, w, h, frame, why)) {
        error = "cannot grab the target window for " + name + ": " + why;
        return false;
    }
    return true;
}

int SaveFrame(const char* path, const ScreenBitmap& frame, std::string& error) {
    const std::string name = path ? path : "";
    std::string why;
    const CCaptureApp& app = CaptureApp();
    if (app.m_nImgType == IMAGE_TYPE_JPG) {
        return WriteJpegFile(path, frame, app.m_nJpgQuality, error) ? 1 : 0;
    }
    if (app.m_nImgType == IMAGE_TYPE_PNG) {
        return WritePngFile(path, frame, app.m_nPngLevel, error) ? 1 : 0;
    }

    Palette palette;
    if (frame.bitsPerPixel <= 8) {
        const std::size_t count = std::min(frame.colours.size(), kLogicalPaletteEntries);
        palette.assign(frame.colours.begin(), frame.colours.begin() + count);
    }
    const auto dib = BitmapToDib(frame, BI_RGB, palette.empty() ? nullptr : &palette, why);
    if (!dib) {
        error = "cannot convert the frame for " + name + ": " + why;
        return 0;
    }
    return WriteDibFile(path, &*dib, error);
}
