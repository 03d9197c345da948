// Grabs a rectangle of a window, frame included, the way the system copies a window's pixels:
// GetWindowDC, a compatible bitmap, BitBlt, then GetDIBits in the display's own pixel format
// (with the system palette's colours on a palette display). The pixel buffer lives until the next
// grab.
#pragma once

#include "base/win32/Win32Api.h"

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/ScreenBitmap.h"

class Win32ScreenGrabber {
public:
    // w x h pixels at (x, y) from the window's outer top-left corner; w and h are within
    // IDesktop's grab limits. False with the reason in error when the window is gone
    // (kTargetGoneError) or a step fails (the system's reason).
    bool Grab(HWND window, int x, int y, int w, int h, ScreenBitmap& frame, std::string& error);

private:
    std::vector<std::uint8_t> m_pixels;
};
