#include "desktop/sway/WaylandScreenGrabber.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "desktop/sway/ScreencopyFrame.h"
#include "desktop/sway/WaylandConnection.h"

namespace {
// A compositor that answers nothing for this long is taken as stuck.
constexpr int kGrabTimeoutMs = 5000;

struct Overlap {
    int x0, y0, x1, y1;
    long long Area() const {
        return x1 > x0 && y1 > y0 ? static_cast<long long>(x1 - x0) * (y1 - y0) : 0;
    }
};

Overlap OverlapOf(const WaylandOutput& output, int x, int y, int w, int h) {
    return {std::max(x, output.x), std::max(y, output.y),
            std::min(x + w, output.x + output.LogicalWidth()),
            std::min(y + h, output.y + output.LogicalHeight())};
}

// Pixel byte order of the shm formats a compositor offers for screencopy.
bool IsBgrx(std::uint32_t format) {
    return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
}
bool IsRgbx(std::uint32_t format) {
    return format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}
} // namespace

const WaylandOutput* OutputForRect(const std::vector<WaylandOutput>& outputs, int x, int y, int w,
                                   int h) {
    const WaylandOutput* best = nullptr;
    long long bestArea = 0;
    for (const WaylandOutput& output : outputs) {
        if (x >= output.x && y >= output.y && x < output.x + output.LogicalWidth() &&
            y < output.y + output.LogicalHeight()) {
            return &output;
        }
        const long long area = OverlapOf(output, x, y, w, h).Area();
        if (area > bestArea) {
            best = &output;
            bestArea = area;
        }
    }
    return best;
}

bool WaylandScreenGrabber::Grab(WaylandConnection& connection, int x, int y, int w, int h,
                                ScreenBitmap& frame, std::string& error) {
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    m_pixels.assign(rowBytes * static_cast<std::size_t>(h), 0);
    frame = ScreenBitmap{};
    frame.width = w;
    frame.height = h;
    frame.bitsPerPixel = 32;
    frame.stride = static_cast<std::ptrdiff_t>(rowBytes);
    frame.pixels = m_pixels.data();

    const WaylandOutput* output = OutputForRect(connection.Outputs(), x, y, w, h);
    if (output == nullptr) {
        return true; // on no output at all: black, as parts beyond the screen are
    }
    if (output->transform != WL_OUTPUT_TRANSFORM_NORMAL) {
        error = "the output is rotated or flipped (transform " + std::to_string(output->transform) +
                "), which Layercopier cannot grab: set the output's transform to normal";
        return false;
    }
    const Overlap part = OverlapOf(*output, x, y, w, h);
    if (part.Area() == 0) {
        return true;
    }
    const int partW = part.x1 - part.x0;
    const int partH = part.y1 - part.y0;
    ScreencopyFrame copy(connection.Screencopy(), output->output, part.x0 - output->x,
                         part.y0 - output->y, partW, partH);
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
    // are more of them than layout units, and each frame pixel takes the one its place hits.
    const int srcW = copy.Width();
    const int srcH = copy.Height();
    const bool rgb = IsRgbx(format);
    for (int row = 0; row < partH; ++row) {
        int srcRow = static_cast<int>(static_cast<long long>(row) * srcH / partH);
        if (copy.YInverted()) {
            srcRow = srcH - 1 - srcRow;
        }
        const std::uint8_t* src =
            m_buffer.Data() + static_cast<std::ptrdiff_t>(srcRow) * copy.Stride();
        std::uint8_t* dst = m_pixels.data() +
                            static_cast<std::ptrdiff_t>(part.y0 - y + row) * frame.stride +
                            static_cast<std::ptrdiff_t>(part.x0 - x) * 4;
        // The fourth byte is 0, as X servers leave it, so that a 32-bit BMP is the same file
        // on both systems.
        if (srcW == partW && !rgb) {
            for (int col = 0; col < partW; ++col) {
                std::memcpy(dst + col * 4, src + col * 4, 3);
                dst[col * 4 + 3] = 0;
            }
            continue;
        }
        for (int col = 0; col < partW; ++col) {
            const std::uint8_t* p =
                src + static_cast<std::ptrdiff_t>(static_cast<long long>(col) * srcW / partW) * 4;
            dst[col * 4 + 0] = rgb ? p[2] : p[0];
            dst[col * 4 + 1] = p[1];
            dst[col * 4 + 2] = rgb ? p[0] : p[2];
            dst[col * 4 + 3] = 0;
        }
    }
    return true;
}
