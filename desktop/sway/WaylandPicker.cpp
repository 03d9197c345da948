/*
 * Lets the user drag out a rectangle with the pointer or the keys and reports it relative to the
 * window under the press. Run covers each output with a shaded surface, waits until all are
 * configured, and only then listens to the seat. The input handlers change a shared PickState and
 * call the functions Run put into it; they draw nothing themselves. Run's loop sleeps in
 * DispatchUntil, redraws the outline when something moved, and ends on a release or a cancel. Pick
 * wraps Run so that the compositor learns of the clean-up before the caller goes on.
 */
#include "desktop/sway/WaylandPicker.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "desktop/sway/WaylandConnection.h"
#include "desktop/sway/WaylandOutline.h"
#include "desktop/sway/WaylandShmBuffer.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
// The generated C header names a parameter "namespace", a C++ keyword.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace {
// A compositor that does not configure a surface in this long is taken as stuck.
constexpr int kConfigureTimeoutMs = 5000;
constexpr std::uint32_t kLeftButton = 0x110; // BTN_LEFT
constexpr std::uint32_t kRightButton = 0x111;
// Black at an eighth: premultiplied ARGB.
constexpr std::uint32_t kShade = 0x20000000;

std::uint32_t Now() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// A shaded surface over one whole output that takes the pointer and the keyboard. It lies on the
// top layer, so that the outline's overlay surfaces show above it (among surfaces of one layer,
// sway draws a newer one below an older one).
struct Cover {
    // Points into the list the connection's Outputs() returns, not at a copy; Place needs its x
    // and y.
    const WaylandOutput* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    WaylandShmBuffer buffer;
    int width = 0;
    int height = 0;
    bool configured = false;
    bool closed = false;

    // The role object goes before its wl_surface, and the buffer after both, when the members are
    // destroyed.
    ~Cover() {
        if (layer != nullptr) {
            zwlr_layer_surface_v1_destroy(layer);
        }
        if (surface != nullptr) {
            wl_surface_destroy(surface);
        }
    }
    // Here the compositor's size matters: the cover asks for none and is anchored to all four
    // edges, so width and height are learned from this event and Run sizes the buffer by them.
    static void Configure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                          std::uint32_t width, std::uint32_t height) {
        auto* cover = static_cast<Cover*>(data);
        zwlr_layer_surface_v1_ack_configure(layer, serial);
        cover->width = static_cast<int>(width);
        cover->height = static_cast<int>(height);
        cover->configured = true;
    }
    static void Closed(void* data, zwlr_layer_surface_v1*) {
        static_cast<Cover*>(data)->closed = true;
    }
};

// One deleter for the three xkbcommon types; the overload is chosen by the pointer's type.
struct KeymapDeleter {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

// Everything the input events change while the pick runs.
struct PickState {
    std::vector<std::unique_ptr<Cover>> covers;
    const Cover* under = nullptr; // the cover the pointer is over
    int x = 0;                    // the pointer, in layout coordinates
    int y = 0;
    // False until the pointer has entered a cover. Until then x and y say nothing about where it
    // is, and PressOrRelease does nothing.
    bool pointerKnown = false;
    bool pressed = false;
    int pressX = 0;
    int pressY = 0;
    // The loop in Run goes on while this is None. Released is the one value that yields a drag.
    enum class End { None, Released, Cancelled } end = End::None;
    std::unique_ptr<xkb_context, KeymapDeleter> xkb{xkb_context_new(XKB_CONTEXT_NO_FLAGS)};
    std::unique_ptr<xkb_keymap, KeymapDeleter> keymap;
    std::unique_ptr<xkb_state, KeymapDeleter> keys;
    // Run must set these three before the input listeners exist, because the handlers call them
    // without checking for empty ones.
    std::function<void()> press;  // at the pointer
    std::function<void()> follow; // the pointer moved
    std::function<void(int dx, int dy)> nudge;

    // Turns a place on a cover into layout coordinates. On an output at x = 1920, a surface x of
    // 10.5 gives 1930, as the fraction is dropped. A surface that is no cover leaves the one found
    // before in use.
    void Place(wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
        for (const auto& cover : covers) {
            if (cover->surface == surface) {
                under = cover.get();
            }
        }
        if (under != nullptr) {
            x = under->output->x + wl_fixed_to_int(sx);
            y = under->output->y + wl_fixed_to_int(sy);
            pointerKnown = true;
        }
    }
    // The first call starts the drag and the second ends it, so the button and Enter can be mixed:
    // a drag begun with Enter may end with the button.
    void PressOrRelease() {
        if (!pointerKnown) {
            return;
        }
        if (!pressed) {
            press();
        } else {
            end = End::Released;
        }
    }
};

void PointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t sx,
                  wl_fixed_t sy) {
    auto* state = static_cast<PickState*>(data);
    state->Place(surface, sx, sy);
    state->follow();
}
// The last cover stays in under, so the pointer's last place remains usable by Enter and the arrow
// keys.
void PointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
// Motion events name no surface, so the cover remembered from the last enter event stands in for
// it.
void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    auto* state = static_cast<PickState*>(data);
    if (state->under != nullptr) {
        state->Place(state->under->surface, sx, sy);
        state->follow();
    }
}
void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                   std::uint32_t pressed) {
    auto* state = static_cast<PickState*>(data);
    if (button == kRightButton && pressed == WL_POINTER_BUTTON_STATE_PRESSED) {
        state->end = PickState::End::Cancelled;
    } else if (button == kLeftButton &&
               (pressed == WL_POINTER_BUTTON_STATE_PRESSED) != state->pressed) {
        state->PressOrRelease();
    }
}
// The empty handlers have to be there: libwayland aborts the program when an event arrives for a
// null listener entry.
void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// Keys mean nothing before this event: without a compiled keymap, keys stays null and KeyboardKey
// ignores what it gets.
void KeyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                    std::uint32_t size) {
    auto* state = static_cast<PickState*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && state->xkb) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            state->keymap.reset(
                xkb_keymap_new_from_string(state->xkb.get(), static_cast<const char*>(text),
                                           XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
            // The text can go at once, as the compiled keymap does not refer to it.
            munmap(text, size);
            state->keys.reset(state->keymap ? xkb_state_new(state->keymap.get()) : nullptr);
        }
    }
    // The descriptor belongs to the receiver, so it is closed on every path, also for a format
    // that is not read.
    close(fd);
}
void KeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void KeyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                 std::uint32_t pressed) {
    auto* state = static_cast<PickState*>(data);
    if (pressed != WL_KEYBOARD_KEY_STATE_PRESSED || !state->keys) {
        return;
    }
    // xkb keycodes are evdev codes plus 8.
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state->keys.get(), key + 8);
    // At most one of dx and dy is not 0, since one key gives one symbol. Escape on evdev is 1, so
    // it is looked up as 9.
    const int dx = sym == XKB_KEY_Left ? -1 : sym == XKB_KEY_Right ? 1 : 0;
    const int dy = sym == XKB_KEY_Up ? -1 : sym == XKB_KEY_Down ? 1 : 0;
    if (sym == XKB_KEY_Escape) {
        state->end = PickState::End::Cancelled;
    } else if (dx != 0 || dy != 0) {
        state->nudge(dx, dy);
    } else if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter) {
        state->PressOrRelease();
    }
}
void KeyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                       std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto* state = static_cast<PickState*>(data);
    if (state->keys) {
        // The compositor sends one effective layout, which goes in as the locked one; the other
        // two layout arguments stay 0 so that nothing is added to it.
        xkb_state_update_mask(state->keys.get(), depressed, latched, locked, 0, 0, group);
    }
}
// Wayland leaves key repeat to the client, and the rate is ignored here, so a held arrow key moves
// one pixel for each press event rather than running on.
void KeyboardRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

// The seat's pointer and keyboard for the pick's time.
class SeatInput {
public:
    SeatInput(wl_seat* seat, PickState& state)
        : m_pointer(wl_seat_get_pointer(seat)), m_keyboard(wl_seat_get_keyboard(seat)) {
        // Both tables are static because libwayland keeps the pointer to them, not a copy.
        static const wl_pointer_listener pointer = {
            PointerEnter,        PointerLeave,       PointerMotion,     PointerButton,
            PointerAxis,         PointerFrame,       PointerAxisSource, PointerAxisStop,
            PointerAxisDiscrete, PointerAxisValue120};
        static const wl_keyboard_listener keyboard = {KeyboardKeymap,    KeyboardEnter,
                                                      KeyboardLeave,     KeyboardKey,
                                                      KeyboardModifiers, KeyboardRepeat};
        wl_pointer_add_listener(m_pointer, &pointer, &state);
        wl_keyboard_add_listener(m_keyboard, &keyboard, &state);
    }
    ~SeatInput() {
        wl_keyboard_destroy(m_keyboard);
        wl_pointer_destroy(m_pointer);
    }
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

private:
    wl_pointer* m_pointer;
    wl_keyboard* m_keyboard;
};

// A pointer of our own on the seat, for the arrow keys; none when the compositor has no
// virtual pointers.
class NudgePointer {
public:
    NudgePointer(zwlr_virtual_pointer_manager_v1* manager, wl_seat* seat)
        : m_pointer(manager != nullptr
                        ? zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat)
                        : nullptr) {}
    ~NudgePointer() {
        if (m_pointer != nullptr) {
            zwlr_virtual_pointer_v1_destroy(m_pointer);
        }
    }
    NudgePointer(const NudgePointer&) = delete;
    NudgePointer& operator=(const NudgePointer&) = delete;

    // Relative motion; the frame closes the group of pointer events, so the compositor can act on
    // it. Without a virtual pointer this does nothing, though Run's nudge still shifts the picked
    // place.
    void Move(int dx, int dy) {
        if (m_pointer != nullptr) {
            zwlr_virtual_pointer_v1_motion(m_pointer, Now(), wl_fixed_from_int(dx),
                                           wl_fixed_from_int(dy));
            zwlr_virtual_pointer_v1_frame(m_pointer);
        }
    }

private:
    zwlr_virtual_pointer_v1* m_pointer;
};
} // namespace

WaylandPicker::WaylandPicker(WaylandConnection& connection, TargetFinder findTarget)
    : m_connection(connection), m_findTarget(std::move(findTarget)) {}

// False with error untouched means that the pick was cancelled or the wait was broken off; the
// failures of setting up give a reason. drag is written only on success.
bool WaylandPicker::Pick(PickedDrag& drag, std::string& error) {
    const bool picked = Run(drag, error);
    // The surfaces and the input went with Run's scope: the compositor learns it now, not at the
    // next request of some other kind.
    m_connection.Roundtrip();
    return picked;
}

bool WaylandPicker::Run(PickedDrag& drag, std::string& error) {
    if (m_connection.Compositor() == nullptr || m_connection.LayerShell() == nullptr) {
        error = "the compositor offers no layer shell (wlr-layer-shell-unstable-v1), which "
                "picking needs: type X, Y, W and H";
        return false;
    }
    PickState state;
    static const zwlr_layer_surface_v1_listener coverListener = {Cover::Configure, Cover::Closed};
    // All covers are committed before the first wait, so that the compositor can configure them
    // together instead of one after another.
    for (const WaylandOutput& output : m_connection.Outputs()) {
        auto cover = std::make_unique<Cover>();
        cover->output = &output;
        cover->surface = wl_compositor_create_surface(m_connection.Compositor());
        cover->layer = zwlr_layer_shell_v1_get_layer_surface(
            m_connection.LayerShell(), cover->surface, output.output, ZWLR_LAYER_SHELL_V1_LAYER_TOP,
            "layercopier-pick");
        // The listener gets the Cover's heap address, which stays the same when the unique_ptr
        // moves into state.covers below.
        zwlr_layer_surface_v1_add_listener(cover->layer, &coverListener, cover.get());
        zwlr_layer_surface_v1_set_anchor(cover->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(cover->layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(cover->layer, 1); // exclusive
        wl_surface_commit(cover->surface);
        state.covers.push_back(std::move(cover));
    }
    for (const auto& cover : state.covers) {
        Cover& c = *cover;
        if (!m_connection.DispatchUntil([&c] { return c.configured || c.closed; },
                                        kConfigureTimeoutMs) ||
            c.closed || c.width <= 0 || c.height <= 0) {
            error = "the compositor did not show the surface picking needs";
            return false;
        }
        // A light shade, so that the user sees the pick has begun (no cross pointer here); the
        // whole surface takes the input.
        if (!c.buffer.Fit(m_connection.Shm(), WL_SHM_FORMAT_ARGB8888, c.width, c.height,
                          c.width * 4)) {
            error = "no shared memory for the pick";
            return false;
        }
        // Widened before multiplying, so the product is not computed in int. One fill is enough
        // because the stride is exactly width * 4, with no padding between rows.
        const std::size_t pixels = static_cast<std::size_t>(c.width) * c.height;
        std::uint32_t* shade = reinterpret_cast<std::uint32_t*>(c.buffer.Data());
        std::fill_n(shade, pixels, kShade);
        wl_surface_attach(c.surface, c.buffer.Buffer(), 0, 0);
        wl_surface_damage(c.surface, 0, 0, c.width, c.height);
        wl_surface_commit(c.surface);
    }

    WaylandOutline outline(m_connection);
    NudgePointer nudge(m_connection.PointerManager(), m_connection.Seat());
    Target target;
    bool moved = false;
    state.press = [&] {
        state.pressed = true;
        state.pressX = state.x;
        state.pressY = state.y;
        // Looked up once, at the press: the drag stays tied to this window and corner even if the
        // pointer leaves it. This runs inside an input handler, so the finder should not wait on
        // this connection either.
        target = m_findTarget(state.x, state.y);
        // Shows the outline at the press itself, when its size is still 0 x 0.
        moved = true;
    };
    // The outline follows between events, not inside their handlers: showing it waits for the
    // compositor, which must not happen while the connection's events are being handled.
    state.follow = [&] { moved = state.pressed; };
    // The pointer is where the nudge takes it at once, so that a key right after (Enter) counts
    // from there; the compositor's motion then says the same.
    state.nudge = [&](int dx, int dy) {
        nudge.Move(dx, dy);
        state.x += dx;
        state.y += dy;
        state.follow();
    };
    // Created after the functions above are set, since events may call them. Being declared last,
    // it is also destroyed first, before the state and locals its handlers reach.
    SeatInput input(m_connection.Seat(), state);
    // No timeout: the user takes their time; a signal or a broken connection ends the wait.
    while (state.end == PickState::End::None) {
        if (moved) {
            // Cleared before Show, not after: Show handles events while it waits, and a motion
            // arriving then sets the flag again and gets its own redraw.
            moved = false;
            // The drag may run in any direction. Pressed at 300, 200 with the pointer now at 250,
            // 260, the outline is 50 x 60 at 250, 200. The result is not checked, so a failed
            // outline does not end the pick.
            outline.Show(std::min(state.x, state.pressX), std::min(state.y, state.pressY),
                         std::abs(state.x - state.pressX), std::abs(state.y - state.pressY));
        }
        if (!m_connection.DispatchUntil([&] { return state.end != PickState::End::None || moved; },
                                        -1)) {
            return false;
        }
    }
    if (state.end != PickState::End::Released) {
        return false;
    }
    // From layout to window coordinates. With the window's corner at 200, 100, a press at 250, 130
    // becomes 50, 30. With no window under the press and an origin of 0, 0, they remain layout
    // coordinates. The release is not sorted against the press and may lie left of it or above.
    drag.window = target.window;
    drag.pressX = state.pressX - target.originX;
    drag.pressY = state.pressY - target.originY;
    drag.releaseX = state.x - target.originX;
    drag.releaseY = state.y - target.originY;
    return true;
}
