// Grabs a rectangle of the screen through wlr-screencopy, as 32-bit pixels (blue, green, red,
// unused) of exactly the size asked for. The shared-memory buffer and the frame's memory are
// kept from grab to grab.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/ScreenBitmap.h"
#include "desktop/sway/WaylandShmBuffer.h"

class WaylandConnection;
struct WaylandOutput;

class WaylandScreenGrabber {
public:
    // x, y, w, h in layout coordinates. The rectangle comes from the output that holds its
    // top-left corner (or, when none does, most of it); whatever lies beyond that output is
    // black. On a scaled output the compositor's pixels are sampled down to w x h, so that a
    // frame has the size the user asked for. A rotated or flipped output is refused.
    bool Grab(WaylandConnection& connection, int x, int y, int w, int h, ScreenBitmap& frame,
              std::string& error);

private:
    WaylandShmBuffer m_buffer;
    std::vector<std::uint8_t> m_pixels;
};

// The output that holds (x, y), else the one that shares most of the rectangle; null for none.
const WaylandOutput* OutputForRect(const std::vector<WaylandOutput>& outputs, int x, int y, int w,
                                   int h);
