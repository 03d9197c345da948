// The one operation of the imaging code that a capture run calls: grab a rectangle of the target
// window and save it as BMP, JPEG or PNG.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/Types.h"
#include "desktop/Desktop.h"
#include "desktop/ScreenBitmap.h"
#include "imaging/FrameFile.h"

// Looks at a grab's pixels before they are saved (they stay valid until the next grab), and
// says whether to save them.
using FrameInspector = std::function<bool(const ScreenBitmap& frame)>;

// Grabs w x h pixels at (x, y) from the target window's outer top-left corner (frame included)
// from the desktop, and writes them to path in the format. inspect, when given, sees the pixels
// first; when it says no, nothing is written.
// 1 when the whole file was written, or inspect chose not to write it; 0 for every failure (a
// rectangle no grab can take, target gone, grab failed, conversion, create, write or encode
// failed), with the reason, naming what failed, in error. A failure leaves any old file at path
// as it was.
int GrabWindowRegion(IDesktop& desktop, const char* path, WindowId target, int x, int y, int w,
                     int h, const FrameFormat& format, std::string& error,
                     const FrameInspector& inspect = nullptr);

// GrabWindowRegion's grab alone, for a caller that only looks: grabs into frame (valid until the
// next grab) and fails with GrabWindowRegion's reasons, naming the file name is for.
bool GrabFrame(IDesktop& desktop, const std::string& name, WindowId target, int x, int y, int w,
               int h, ScreenBitmap& frame, std::string& error);
