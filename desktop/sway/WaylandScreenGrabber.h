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

// Where a rectangle meets one output, in layout coordinates.
struct OutputPart {
    const WaylandOutput* output = nullptr;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

class WaylandScreenGrabber {
public:
    // x, y, w, h in layout coordinates. Each output the rectangle meets gives its part;
    // whatever lies on no output is black, and a rectangle on no output at all is an error. On
    // a scaled output the compositor's pixels are sampled to the part's size in layout units,
    // so that a frame has the size the user asked for. A rotated or flipped output is refused.
    bool Grab(WaylandConnection& connection, int x, int y, int w, int h, ScreenBitmap& frame,
              std::string& error);

private:
    // One output's part into its place in the frame, whose top-left corner is frameX, frameY.
    bool GrabPart(WaylandConnection& connection, const OutputPart& part, int frameX, int frameY,
                  ScreenBitmap& frame, std::string& error);

    WaylandShmBuffer m_buffer;
    std::vector<std::uint8_t> m_pixels;
};

// The parts of the rectangle, one for each output it meets; none when it lies on no output.
std::vector<OutputPart> OutputPartsOf(const std::vector<WaylandOutput>& outputs, int x, int y,
                                      int w, int h);
