/*
 * Draws a rectangle's outline on the screen, split among the outputs it meets. Show drops the
 * previous surfaces, then for each output makes a layer surface, paints that output's share of the
 * line into a shared memory buffer and attaches it once the compositor has configured the surface.
 * Configure and Closed only leave flags for Show, which waits on them through the connection's
 * DispatchUntil. The surfaces live in m_surfaces until the next Show or the destructor.
 */
#include "desktop/sway/WaylandOutline.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "desktop/sway/WaylandConnection.h"
#include "desktop/sway/WaylandScreenGrabber.h"
#include "desktop/sway/WaylandShmBuffer.h"
// The generated C header names a parameter "namespace", a C++ keyword.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace {
// A compositor that does not configure a surface in this long is taken as stuck.
constexpr int kConfigureTimeoutMs = 5000;
// Premultiplied ARGB, as wl_shm's ARGB8888 holds it in memory: blue, green, red, alpha.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
} // namespace

// One output's part of the outline: a layer surface and the buffer it shows.
struct WaylandOutline::Surface {
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    WaylandShmBuffer buffer;
    bool configured = false;
    bool closed = false;

    // The layer surface is a role on the wl_surface, so it goes first. The buffer member is
    // released after this body, when both are gone.
    ~Surface() {
        if (layer != nullptr) {
            zwlr_layer_surface_v1_destroy(layer);
        }
        if (surface != nullptr) {
            wl_surface_destroy(surface);
        }
    }

    // The size the compositor sends is ignored, since Show asks for an exact one and draws to
    // that. The ack must precede the commit that attaches the buffer.
    static void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                          std::uint32_t, std::uint32_t) {
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        static_cast<Surface*>(data)->configured = true;
    }
    static void Closed(void* data, zwlr_layer_surface_v1*) {
        static_cast<Surface*>(data)->closed = true;
    }
};

WaylandOutline::WaylandOutline(WaylandConnection& connection) : m_connection(connection) {}

// Destroying a proxy only queues a request, so the flush is what makes the outline vanish now
// rather than with some later request.
WaylandOutline::~WaylandOutline() {
    m_surfaces.clear();
    if (m_connection.Display() != nullptr) {
        wl_display_flush(m_connection.Display());
    }
}

// Handles the connection's events while it waits, so handlers of other objects can run before it
// returns.
bool WaylandOutline::Show(int x, int y, int w, int h) {
    m_surfaces.clear();
    if (m_connection.Compositor() == nullptr || m_connection.LayerShell() == nullptr) {
        return false;
    }
    constexpr int t = kThickness;
    // The line's outer edges, right and bottom exclusive. With x = 100 and w = 50, left is 97 and
    // right is 153, so columns 100 to 149 stay clear. A negative size counts as 0, which gives a
    // filled 6 x 6 mark.
    const int left = x - t;
    const int top = y - t;
    const int right = x + std::max(w, 0) + t;
    const int bottom = y + std::max(h, 0) + t;
    static const zwlr_layer_surface_v1_listener listener = {Surface::Configure, Surface::Closed};
    for (const OutputPart& part :
         OutputPartsOf(m_connection.Outputs(), left, top, right - left, bottom - top)) {
        auto made = std::make_unique<Surface>();
        Surface& s = *made;
        // Stored before anything can fail, so m_surfaces owns it on every return. The Surface
        // itself stays where it is on the heap, which keeps s and the listener's data pointer
        // valid.
        m_surfaces.push_back(std::move(made));
        s.surface = wl_compositor_create_surface(m_connection.Compositor());
        s.layer = zwlr_layer_shell_v1_get_layer_surface(
            m_connection.LayerShell(), s.surface, part.output->output,
            ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "layercopier-outline");
        zwlr_layer_surface_v1_add_listener(s.layer, &listener, &s);
        zwlr_layer_surface_v1_set_size(s.layer, static_cast<std::uint32_t>(part.w),
                                       static_cast<std::uint32_t>(part.h));
        zwlr_layer_surface_v1_set_anchor(s.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                      ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        // From the output's own corner, whatever panels reserve.
        zwlr_layer_surface_v1_set_exclusive_zone(s.layer, -1);
        zwlr_layer_surface_v1_set_margin(s.layer, part.y - part.output->y, 0, 0,
                                         part.x - part.output->x);
        // Clicks go through to the windows below.
        wl_region* none = wl_compositor_create_region(m_connection.Compositor());
        wl_surface_set_input_region(s.surface, none);
        wl_region_destroy(none);
        // The first commit carries no buffer: it asks for the configure, and attaching a buffer
        // before that is a protocol error.
        wl_surface_commit(s.surface);

        const int stride = part.w * 4;
        if (!s.buffer.Fit(m_connection.Shm(), WL_SHM_FORMAT_ARGB8888, part.w, part.h, stride)) {
            return false;
        }
        // The line's three rings, counted from the outside; clear inside and beyond them.
        for (int row = 0; row < part.h; ++row) {
            auto* pixel = reinterpret_cast<std::uint32_t*>(s.buffer.Data() + row * stride);
            const int ly = part.y + row;
            for (int col = 0; col < part.w; ++col) {
                const int lx = part.x + col;
                // Distance to the nearest outer edge of the whole outline, not of the part, so no
                // line appears where two outputs meet. With left = 97 and the other edges far off,
                // columns 97, 98 and 99 give 0, 1 and 2 (black, white, black), and 100 gives 3,
                // which is clear.
                const int ring = std::min({lx - left, right - 1 - lx, ly - top, bottom - 1 - ly});
                std::uint32_t colour = 0;
                if (ring < t) {
                    colour = ring == 1 ? kWhite : kBlack;
                }
                std::memcpy(pixel + col, &colour, sizeof colour);
            }
        }
        if (!m_connection.DispatchUntil([&s] { return s.configured || s.closed; },
                                        kConfigureTimeoutMs) ||
            s.closed) {
            return false;
        }
        wl_surface_attach(s.surface, s.buffer.Buffer(), 0, 0);
        wl_surface_damage(s.surface, 0, 0, part.w, part.h);
        wl_surface_commit(s.surface);
    }
    return m_connection.Roundtrip();
}
