/*
 * Takes a rectangle of a window's pixels through the desktop interface and saves it, with an
 * optional look at the pixels in between. GrabWindowRegion runs GrabFrame, then inspect, then
 * SaveFrame, and goes no further once one fails or declines. GrabFrame checks the size first, so a
 * rectangle out of range does not reach the backend.
 */
#include "imaging/GrabWindowRegion.h"

#include "imaging/FrameFile.h"

namespace {

// Whether a backend can be asked for the rectangle; error says why not and what to change.
bool CheckGrabSize(int w, int h, std::string& error) {
    const std::string size = std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (w <= 0 || h <= 0) {
        error =
            "the rectangle to grab is " + size + ": set a width and a height of at least 1 in Cfg";
        return false;
    }
    // The area is computed in 64 bits: 50000 x 50000 is 2,500,000,000, already too much for a
    // 32-bit int.
    if (w > kMaxGrabSide || h > kMaxGrabSide || std::int64_t{w} * h > kMaxGrabPixels) {
        error = "the rectangle to grab, " + size + ", is larger than a grab can be (" +
                std::to_string(kMaxGrabSide) + " pixels a side, " + std::to_string(kMaxGrabPixels) +
                " in all): set a smaller width and height in Cfg";
        return false;
    }
    return true;
}

} // namespace

int GrabWindowRegion(IDesktop& desktop, const char* path, WindowId target, int x, int y, int w,
                     int h, const FrameFormat& format, std::string& error,
                     const FrameInspector& inspect) {
    ScreenBitmap frame;
    if (!GrabFrame(desktop, path ? path : "", target, x, y, w, h, frame, error)) {
        return 0;
    }
    // A declined frame leaves error untouched, as GrabFrame writes it only on failure.
    if (inspect && !inspect(frame)) {
        return 1;
    }
    return SaveFrame(path, frame, format, error);
}

bool GrabFrame(IDesktop& desktop, const std::string& name, WindowId target, int x, int y, int w,
               int h, ScreenBitmap& frame, std::string& error) {
    std::string why;
    if (!CheckGrabSize(w, h, why) || !desktop.GrabWindowPixels(target, x, y, w, h, frame, why)) {
        error = "cannot grab the target window for " + name + ": " + why;
        return false;
    }
    return true;
}
