// The one operation of the imaging code that the capture run calls: grab a rectangle of the
// target window and save it as BMP, JPEG or PNG by the current settings.
#pragma once

#include <string>

#include "base/Types.h"
#include "desktop/ScreenBitmap.h"

// Grabs w x h pixels at (x, y) from the target window's outer top-left corner (frame included)
// and writes them to path: JPEG when the image type setting is 2, PNG when it is 3, BMP for
// every other value.
// The settings are read at each call. 1 when the whole file was written; 0 for every failure
// (a rectangle no grab can take, target gone, grab failed, conversion, create, write or encode
// failed), with the reason, naming what failed, in error. A failure leaves any old file at path
// as it was.
int GrabWindowRegion(const char* path, WindowId target, int x, int y, int w, int h,
                     std::string& error);

// GrabWindowRegion's first half, for a caller that looks at the pixels before it saves them
// (with SaveFrame, imaging/FrameFile.h): grabs into frame (valid until the next grab) and fails
// with GrabWindowRegion's reasons, naming the file name is for.
bool GrabFrame(const std::string& name, WindowId target, int x, int y, int w, int h,
               ScreenBitmap& frame, std::string& error);
