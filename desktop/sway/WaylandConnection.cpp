/*
 * Connects to the Wayland compositor, binds the globals the sway code needs and keeps a list of
 * outputs with their places in the layout. Open installs the registry listener; Global and
 * GlobalRemove then run from inside whatever call dispatches events, first Open's two roundtrips
 * and later Roundtrip or DispatchUntil. The output listeners write straight into the elements of
 * m_outputs, so those elements must not move without their listeners being pointed anew. Objects
 * made from this connection have to be destroyed before it, as its destructor disconnects the
 * display.
 */
#include "desktop/sway/WaylandConnection.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
// The generated C header names a parameter "namespace", a C++ keyword.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace {
// The listener's data is the WaylandOutput itself. Only the transform is kept from here; position
// and size come from the layout listener below.
void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) {
    static_cast<WaylandOutput*>(data)->transform = transform;
}
// libwayland aborts on an event whose listener entry is null, so the events with no use here get
// empty functions.
void OutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output*, std::int32_t) {}
void OutputText(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone,
                                            OutputScale,    OutputText, OutputText};

// May come again when the layout changes; the new position then overwrites the old one during a
// later dispatch.
void LayoutPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* output = static_cast<WaylandOutput*>(data);
    output->x = x;
    output->y = y;
}
void LayoutSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* output = static_cast<WaylandOutput*>(data);
    output->width = width;
    output->height = height;
}
void LayoutDone(void*, zxdg_output_v1*) {}
void LayoutText(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kLayoutListener = {LayoutPosition, LayoutSize, LayoutDone, LayoutText,
                                                 LayoutText};
} // namespace

WaylandConnection::WaylandConnection() {
    m_outputs.reserve(16); // listeners hold pointers into it
}

// Proxies go before the display they belong to, so the disconnect comes last. The null checks
// cover an Open that was never called or failed halfway, and globals the compositor doesn't offer.
WaylandConnection::~WaylandConnection() {
    for (WaylandOutput& output : m_outputs) {
        if (output.layout != nullptr) {
            zxdg_output_v1_destroy(output.layout);
        }
        wl_output_destroy(output.output);
    }
    if (m_layouts != nullptr) {
        zxdg_output_manager_v1_destroy(m_layouts);
    }
    if (m_pointers != nullptr) {
        zwlr_virtual_pointer_manager_v1_destroy(m_pointers);
    }
    if (m_layerShell != nullptr) {
        zwlr_layer_shell_v1_destroy(m_layerShell);
    }
    if (m_compositor != nullptr) {
        wl_compositor_destroy(m_compositor);
    }
    if (m_keyboards != nullptr) {
        zwp_virtual_keyboard_manager_v1_destroy(m_keyboards);
    }
    if (m_screencopy != nullptr) {
        zwlr_screencopy_manager_v1_destroy(m_screencopy);
    }
    if (m_seat != nullptr) {
        wl_seat_destroy(m_seat);
    }
    if (m_shm != nullptr) {
        wl_shm_destroy(m_shm);
    }
    if (m_registry != nullptr) {
        wl_registry_destroy(m_registry);
    }
    if (m_display != nullptr) {
        wl_display_disconnect(m_display);
    }
}

void WaylandConnection::Global(void* data, wl_registry* registry, std::uint32_t name,
                               const char* interface, std::uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    // Binding above the advertised version is a protocol error, and binding above the version
    // handled here could bring unknown events, so the lower one is taken: wl_output offered at 4
    // is bound at 2, screencopy offered at 1 is bound at 1.
    const auto bind = [&](const wl_interface* wanted, std::uint32_t most) {
        return wl_registry_bind(registry, name, wanted, std::min(version, most));
    };
    // The first global of a kind is kept; a second seat, for example, matches no branch and is
    // ignored.
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->m_shm == nullptr) {
        self->m_shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->m_seat == nullptr) {
        self->m_seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
               self->m_screencopy == nullptr) {
        self->m_screencopy = static_cast<zwlr_screencopy_manager_v1*>(
            bind(&zwlr_screencopy_manager_v1_interface, 3));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 &&
               self->m_keyboards == nullptr) {
        self->m_keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            bind(&zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 &&
               self->m_outputs.size() < self->m_outputs.capacity()) {
        // The size test above keeps this within the reserved capacity, so no reallocation moves
        // the outputs that listeners point to. Outputs beyond that capacity are left out.
        WaylandOutput& output = self->m_outputs.emplace_back();
        output.globalName = name;
        output.output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        wl_output_add_listener(output.output, &kOutputListener, &output);
        self->LearnLayout(output);
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0 &&
               self->m_pointers == nullptr) {
        self->m_pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            bind(&zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 &&
               self->m_compositor == nullptr) {
        self->m_compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 &&
               self->m_layerShell == nullptr && version >= 3) {
        // Version 3 at least, for its destroy request.
        self->m_layerShell =
            static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 3));
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0 &&
               self->m_layouts == nullptr) {
        self->m_layouts =
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3));
        for (WaylandOutput& output : self->m_outputs) {
            self->LearnLayout(output);
        }
    }
}

// Asks where the output lies in the layout, once both it and the manager are known (the
// compositor may list them in either order).
void WaylandConnection::LearnLayout(WaylandOutput& output) {
    // Global calls this from both the output's and the manager's branch; the second test keeps an
    // output from getting two layout objects.
    if (m_layouts == nullptr || output.layout != nullptr) {
        return;
    }
    output.layout = zxdg_output_manager_v1_get_xdg_output(m_layouts, output.output);
    zxdg_output_v1_add_listener(output.layout, &kLayoutListener, &output);
}

// The name is the registry's number for the global, as stored in globalName. Only outputs are
// looked up; other names change nothing.
void WaylandConnection::GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<WaylandConnection*>(data);
    // An unplugged output: its position in the vector moves, so the listeners of the others are
    // pointed at their new places.
    const auto gone =
        std::find_if(self->m_outputs.begin(), self->m_outputs.end(),
                     [name](const WaylandOutput& output) { return output.globalName == name; });
    if (gone == self->m_outputs.end()) {
        return;
    }
    if (gone->layout != nullptr) {
        zxdg_output_v1_destroy(gone->layout);
    }
    wl_output_destroy(gone->output);
    // With outputs A, B and C, erasing B moves C from index 2 to 1, while C's listeners still hold
    // the address of index 2 until the loop below. No event is dispatched in between.
    self->m_outputs.erase(gone);
    for (WaylandOutput& output : self->m_outputs) {
        wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(output.output), &output);
        if (output.layout != nullptr) {
            wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(output.layout), &output);
        }
    }
}

bool WaylandConnection::Open(std::string& error) {
    m_display = wl_display_connect(nullptr);
    if (m_display == nullptr) {
        error = "cannot connect to the Wayland compositor";
        return false;
    }
    // Static because libwayland keeps the pointer to the listener and doesn't copy it.
    static const wl_registry_listener listener = {Global, GlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    // The first roundtrip lists the globals, the second their first events (where each output
    // lies).
    if (!Roundtrip() || !Roundtrip()) {
        error = "the Wayland compositor did not answer";
        return false;
    }
    // These four are required. The layer shell, wl_compositor and virtual pointer manager may stay
    // null, so their users must check.
    if (m_screencopy == nullptr || m_keyboards == nullptr || m_shm == nullptr ||
        m_seat == nullptr) {
        error = "the Wayland compositor offers no screencopy (wlr-screencopy-unstable-v1) or "
                "virtual keyboard (virtual-keyboard-unstable-v1)";
        return false;
    }
    // Only the layout listener fills in an output's x, y, width and height, so without the manager
    // no area could be matched to an output.
    if (m_layouts == nullptr) {
        error = "the Wayland compositor does not say where its outputs lie (no xdg-output, "
                "zxdg_output_manager_v1)";
        return false;
    }
    return true;
}

// Blocks until the compositor has handled all requests sent so far, running listeners meanwhile.
bool WaylandConnection::Roundtrip() {
    return m_display != nullptr && wl_display_roundtrip(m_display) >= 0;
}

bool WaylandConnection::DispatchUntil(const std::function<bool()>& done, int timeoutMs) {
    while (!done()) {
        // Preparing a read fails while events are queued, so they are dispatched first; otherwise
        // poll could sleep although the awaited event is already here.
        while (wl_display_prepare_read(m_display) != 0) {
            if (wl_display_dispatch_pending(m_display) < 0) {
                return false;
            }
        }
        // The handlers just run may have met the condition. A prepared read must be either carried
        // out or cancelled.
        if (done()) {
            wl_display_cancel_read(m_display);
            break;
        }
        // Requests still in the client's buffer must go out before the wait, or the compositor has
        // nothing to answer.
        wl_display_flush(m_display);
        pollfd ready{wl_display_get_fd(m_display), POLLIN, 0};
        // The timeout holds for each wait, not the whole call: with 1000, an event after 900 ms
        // that doesn't meet the condition starts another 1000. A negative value waits without
        // limit.
        if (poll(&ready, 1, timeoutMs) <= 0) {
            wl_display_cancel_read(m_display);
            return false;
        }
        // Reading ends the prepared read even when it fails, so no cancel is needed here.
        if (wl_display_read_events(m_display) < 0 || wl_display_dispatch_pending(m_display) < 0) {
            return false;
        }
    }
    return true;
}
