/*
 * Copies a rectangle of the layout into one 32-bit bitmap. Grab cuts the rectangle into one part
 * for each output it meets, and GrabPart has the compositor copy each part into shared memory,
 * then converts it into its place in the frame. A part goes through fixed steps: learn the format,
 * fit the buffer to it, ask for the copy, wait until it is ready. The first part that fails ends
 * the grab with a reason.
 */
#include "desktop/sway/WaylandScreenGrabber.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "desktop/sway/ScreencopyFrame.h"
#include "desktop/sway/WaylandConnection.h"

namespace {
// A compositor that answers nothing for this long is taken as stuck.
constexpr int kGrabTimeoutMs = 5000;

// Pixel byte order of the shm formats a compositor offers for screencopy.
bool IsBgrx(std::uint32_t format) {
    // The names give the bytes from the highest down in a little-endian word, so XRGB8888 lies in
    // memory as blue, green, red, unused.
    return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
}
bool IsRgbx(std::uint32_t format) {
    return format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}
} // namespace

// The parts are in layout coordinates and point into outputs, so that list must outlive them. For
// outputs 1920 wide at 0 and at 1920, a rectangle with x = 1900 and w = 100 gives a part 20 wide
// at 1900 and one 80 wide at 1920. An output that merely touches the edge gives none.
std::vector<OutputPart> OutputPartsOf(const std::vector<WaylandOutput>& outputs, int x, int y,
                                      int w, int h) {
    std::vector<OutputPart> parts;
    for (const WaylandOutput& output : outputs) {
        const int left = std::max(x, output.x);
        const int top = std::max(y, output.y);
        const int right = std::min(x + w, output.x + output.width);
        const int bottom = std::min(y + h, output.y + output.height);
        if (right > left && bottom > top) {
            parts.push_back({&output, left, top, right - left, bottom - top});
        }
    }
    return parts;
}

bool WaylandScreenGrabber::Grab(WaylandConnection& connection, int x, int y, int w, int h,
                                ScreenBitmap& frame, std::string& error) {
    const std::vector<OutputPart> parts = OutputPartsOf(connection.Outputs(), x, y, w, h);
    // An empty or negative size ends here too, as it meets no output; past this check w and h are
    // positive and can be cast to an unsigned type.
    if (parts.empty()) {
        error = "the rectangle at " + std::to_string(x) + ", " + std::to_string(y) + " (" +
                std::to_string(w) + " x " + std::to_string(h) +
                ") lies on no output: move the target onto the screen";
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    // Zeroed first, so places between or beyond the outputs come out black.
    m_pixels.assign(rowBytes * static_cast<std::size_t>(h), 0);
    frame = ScreenBitmap{};
    frame.width = w;
    frame.height = h;
    frame.bitsPerPixel = 32;
    frame.stride = static_cast<std::ptrdiff_t>(rowBytes);
    // The frame borrows m_pixels: its pixels last until the next Grab on this object or its end.
    frame.pixels = m_pixels.data();
    for (const OutputPart& part : parts) {
        if (!GrabPart(connection, part, x, y, frame, error)) {
            return false;
        }
    }
    return true;
}

bool WaylandScreenGrabber::GrabPart(WaylandConnection& connection, const OutputPart& part,
                                    int frameX, int frameY, ScreenBitmap& frame,
                                    std::string& error) {
    const WaylandOutput& output = *part.output;
    if (output.transform != WL_OUTPUT_TRANSFORM_NORMAL) {
        error = "the output is rotated or flipped (transform " + std::to_string(output.transform) +
                "), which Layercopier cannot grab: set the output's transform to normal";
        return false;
    }
    // Screencopy counts from the output's own corner, hence the subtraction.
    ScreencopyFrame copy(connection.Screencopy(), output.output, part.x - output.x,
                         part.y - output.y, part.w, part.h);
    using State = ScreencopyFrame::State;
    if (!connection.DispatchUntil([&] { return copy.GetState() != State::WaitingForFormat; },
                                  kGrabTimeoutMs) ||
        copy.GetState() != State::FormatKnown) {
        error = "the compositor refused to copy the screen";
        return false;
    }
    const std::uint32_t format = copy.Format();
    if (!IsBgrx(format) && !IsRgbx(format)) {
        error = "the compositor offers the screen in a pixel format Layercopier does not know (" +
                std::to_string(format) + ")";
        return false;
    }
    // Size and stride are the ones the compositor announced, not the part's, because it refuses a
    // buffer that differs. The buffer is shared by the parts in turn, each being copied out before
    // the next begins.
    if (!m_buffer.Fit(connection.Shm(), format, copy.Width(), copy.Height(), copy.Stride())) {
        error = "no shared memory for the grab";
        return false;
    }
    copy.Copy(m_buffer.Buffer(), false);
    if (!connection.DispatchUntil(
            [&] { return copy.GetState() == State::Ready || copy.GetState() == State::Failed; },
            kGrabTimeoutMs) ||
        copy.GetState() != State::Ready) {
        error = "the compositor failed to copy the screen";
        return false;
    }

    // The compositor's pixels map onto the part's place in the frame; on a scaled output there
    // are more (or fewer) of them than layout units, and each frame pixel takes the one its
    // place hits.
    const int srcW = copy.Width();
    const int srcH = copy.Height();
    const bool rgb = IsRgbx(format);
    for (int row = 0; row < part.h; ++row) {
        // At scale 2 a part 100 high has 200 source rows, and row 30 takes row 60. As row is below
        // part.h, the result stays below srcH; the long long keeps the product from overflowing.
        int srcRow = static_cast<int>(static_cast<long long>(row) * srcH / part.h);
        if (copy.YInverted()) {
            srcRow = srcH - 1 - srcRow;
        }
        const std::uint8_t* src =
            m_buffer.Data() + static_cast<std::ptrdiff_t>(srcRow) * copy.Stride();
        // The part's offset within the frame: with frameX = 1900, a part at 1920 starts 20 pixels,
        // or 80 bytes, into each row.
        std::uint8_t* dst = m_pixels.data() +
                            static_cast<std::ptrdiff_t>(part.y - frameY + row) * frame.stride +
                            static_cast<std::ptrdiff_t>(part.x - frameX) * 4;
        // The fourth byte is 0, as X servers leave it, so that a 32-bit BMP is the same file
        // on both systems.
        if (srcW == part.w && !rgb) {
            for (int col = 0; col < part.w; ++col) {
                std::memcpy(dst + col * 4, src + col * 4, 3);
                dst[col * 4 + 3] = 0;
            }
            continue;
        }
        // Each column takes its nearest source pixel at or before its place: 150 source columns
        // for 100 map column 33 to 49. Red and blue change places when the source has red first,
        // so the frame holds blue, green, red either way.
        for (int col = 0; col < part.w; ++col) {
            const std::uint8_t* p =
                src + static_cast<std::ptrdiff_t>(static_cast<long long>(col) * srcW / part.w) * 4;
            dst[col * 4 + 0] = rgb ? p[2] : p[0];
            dst[col * 4 + 1] = p[1];
            dst[col * 4 + 2] = rgb ? p[0] : p[2];
            dst[col * 4 + 3] = 0;
        }
    }
    return true;
}
