// sample-target-wayland: the sample target as a Wayland-native window (xdg-shell, drawn into
// shared memory), for sway. The same layers, titles, keys, delays and log as sample-target:
// Home shows the first layer, the next key the next one, and the title names the layer.
//
// It takes sample-target's options (--pos aside: a Wayland client cannot place itself). Its
// minimum and maximum size are the size asked for, so that sway floats it at that size.
// The log says "ready 0x<pid>" once the first layer is on screen (the compositor shows the
// view under that pid), then "press|release <keysym> real" per key (then " mods 0x<mask>"
// with X's modifier bits when modifiers are held), "layer <n>" and, with --draw-delay,
// "drawn <n>". A Wayland client cannot tell a synthetic key, so every key is "real".

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "tools/SampleTargetLayout.h"
#include "tools/SampleTargetOptions.h"
#include "xdg-shell-client-protocol.h"

namespace {

using Clock = std::chrono::steady_clock;
using sample_target::Options;

const char kUsage[] =
    "usage: sample-target-wayland [--layers N] [--titles a,b,c] [--title TEXT]... [--size WxH]\n"
    "                             [--log FILE] [--react-delay MS] [--draw-delay MS] [--wrap]\n"
    "                             [--static-title] [--next-key KEYSYM]\n"
    "Shows N layers; Home = first layer, Page Down = next (stays on the last).\n";

// One of the two images Target draws into. The pixels point into the shared mapping made by
// CreateBuffers; busy is set when Draw hands the buffer over and cleared by BufferRelease. The
// Buffer's own address is the listener data, so it must not move once that listener is added.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    bool busy = false;
};

// The window and its event loop. Create binds the globals and commits an empty surface; the
// compositor's first configure then triggers the first Draw. From there Run waits for events and
// due times, KeyEvent turns key presses into ApplyKey calls, at once or through m_pending, and
// ApplyKey changes title and pixels. The callbacks get this object's address as their data, so it
// must stay where it is after Create. The options are held by reference and must outlive it.
class Target {
public:
    Target(const Options& options, std::FILE* log) : m_options(options), m_log(log) {}
    ~Target();
    bool Create();
    int Run();
    // Looks the name up exactly as written, case included. It has to succeed before Run: with
    // NoSymbol left in m_nextKey, a key without any symbol would count as the next key.
    bool SetNextKey(const std::string& name) {
        m_nextKey = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        return m_nextKey != XKB_KEY_NoSymbol;
    }

private:
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
    // The compositor checks with a ping that the client still answers; one that sends no pong may
    // be treated as hung.
    static void Ping(void*, xdg_wm_base* base, std::uint32_t serial) {
        xdg_wm_base_pong(base, serial);
    }
    static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
    // The suggested size is ignored: buffers are made once, at the size from the options, and Draw
    // relies on that size.
    static void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
    static void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
    static void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
    // Only sets the flag; Run tests it at the top of its loop and returns 0.
    static void ToplevelClose(void* data, xdg_toplevel*) {
        static_cast<Target*>(data)->m_closed = true;
    }
    static void BufferRelease(void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; }
    static void FrameDone(void* data, wl_callback* callback, std::uint32_t);
    static void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t caps);
    static void SeatName(void*, wl_seat*, const char*) {}
    static void Keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size);
    static void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
    static void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
    static void KeyEvent(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                         std::uint32_t state);
    static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                          std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

    // Needs m_shm, so it can run only after the registry roundtrip in Create.
    bool CreateBuffers();
    void Draw();
    void ApplyKey(xkb_keysym_t key);
    void Log(const std::string& line);
    unsigned XModifiers() const;

    const Options& m_options;
    std::FILE* m_log;
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    wl_seat* m_seat = nullptr;
    wl_keyboard* m_keyboard = nullptr;
    xdg_wm_base* m_base = nullptr;
    wl_surface* m_surface = nullptr;
    xdg_surface* m_xdgSurface = nullptr;
    xdg_toplevel* m_toplevel = nullptr;
    Buffer m_buffers[2];
    xkb_context* m_xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    bool m_configured = false;
    bool m_ready = false;
    bool m_closed = false;
    // The layer the title names, counted from 0; the log adds 1.
    int m_layer = 0;
    // The layer the pixels show. It lags behind m_layer while m_drawPending is set.
    int m_drawnLayer = 0;
    xkb_keysym_t m_nextKey = XKB_KEY_NoSymbol;
    bool m_drawPending = false;
    Clock::time_point m_drawDue{};
    // Key presses held back by --react-delay, each with its due time. The delay is the same for
    // each entry, so the queue is in due order and looking at the front is enough.
    std::deque<std::pair<Clock::time_point, xkb_keysym_t>> m_pending;
};

// Also runs after a Create that stopped halfway, hence the null checks. The state goes before its
// keymap and the keymap before the context, the reverse of how they were made.
Target::~Target() {
    if (m_state != nullptr) {
        xkb_state_unref(m_state);
    }
    if (m_keymap != nullptr) {
        xkb_keymap_unref(m_keymap);
    }
    xkb_context_unref(m_xkb);
    if (m_display != nullptr) {
        wl_display_disconnect(m_display);
    }
}

// Flushed after each line, so that a test following the file sees an event as soon as it is
// logged.
void Target::Log(const std::string& line) {
    if (m_log != nullptr) {
        std::fprintf(m_log, "%s\n", line.c_str());
        std::fflush(m_log);
    }
}

// Runs once per global during the roundtrip in Create. The globals may come in any order, so this
// only stores what it binds and Create checks afterwards that the required ones are there.
void Target::Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
    auto* self = static_cast<Target*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        self->m_compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        self->m_shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        self->m_base =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        // libwayland keeps the pointer to a listener rather than a copy, which is why the
        // listeners in this class are static.
        static const xdg_wm_base_listener listener = {Ping};
        xdg_wm_base_add_listener(self->m_base, &listener, self);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->m_seat == nullptr) {
        // Only the first seat is used. The version is capped at 4 because the keyboard listener
        // below has handlers for the events up to that version, RepeatInfo being the last; a
        // compositor offering less gets its own version.
        self->m_seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 4u)));
        static const wl_seat_listener listener = {SeatCapabilities, SeatName};
        wl_seat_add_listener(self->m_seat, &listener, self);
    }
}

void Target::SeatCapabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto* self = static_cast<Target*>(data);
    // Capabilities can be announced again when devices come and go; the null check keeps one
    // keyboard and one listener.
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && self->m_keyboard == nullptr) {
        self->m_keyboard = wl_seat_get_keyboard(seat);
        static const wl_keyboard_listener listener = {Keymap,   Enter,     Leave,
                                                      KeyEvent, Modifiers, RepeatInfo};
        wl_keyboard_add_listener(self->m_keyboard, &listener, self);
    }
}

// Builds the keymap and state that KeyEvent needs; key events before the first usable keymap are
// dropped there. The descriptor belongs to the client, so each path closes it. If mapping or
// compiling fails, the earlier keymap and state stay in force.
void Target::Keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* self = static_cast<Target*>(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid without the descriptor.
    close(fd);
    if (text == MAP_FAILED) {
        return;
    }
    xkb_keymap* keymap =
        xkb_keymap_new_from_string(self->m_xkb, static_cast<const char*>(text),
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (keymap == nullptr) {
        return;
    }
    // A state belongs to the keymap it was made from, so both are replaced together. The new state
    // starts with no modifiers held until the next Modifiers event.
    if (self->m_state != nullptr) {
        xkb_state_unref(self->m_state);
    }
    if (self->m_keymap != nullptr) {
        xkb_keymap_unref(self->m_keymap);
    }
    self->m_keymap = keymap;
    self->m_state = xkb_state_new(keymap);
}

void Target::Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                       std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto* self = static_cast<Target*>(data);
    if (self->m_state != nullptr) {
        // The compositor sends one effective layout, passed here as the locked one with the
        // depressed and latched layouts at 0. KeyEvent reads the layout back from this state, so
        // without the update it would stay on the first layout.
        xkb_state_update_mask(self->m_state, depressed, latched, locked, 0, 0, group);
    }
}

// The held modifiers as X's state bits: Shift, Lock, Control, Mod1 (Alt) and Mod4 (Super).
unsigned Target::XModifiers() const {
    static const std::pair<const char*, unsigned> kBits[] = {{XKB_MOD_NAME_SHIFT, 1u << 0},
                                                             {XKB_MOD_NAME_CAPS, 1u << 1},
                                                             {XKB_MOD_NAME_CTRL, 1u << 2},
                                                             {XKB_MOD_NAME_ALT, 1u << 3},
                                                             {XKB_MOD_NAME_LOGO, 1u << 6}};
    // Shift and Control together give 0x1 | 0x4 = 0x5, logged as "mods 0x5". Effective modifiers
    // include locked ones, so Caps Lock left on reports 0x2 with each key. The call returns a
    // negative value for a modifier the keymap lacks, hence the test for more than 0.
    unsigned mask = 0;
    for (const auto& [name, bit] : kBits) {
        if (xkb_state_mod_name_is_active(m_state, name, XKB_STATE_MODS_EFFECTIVE) > 0) {
            mask |= bit;
        }
    }
    return mask;
}

void Target::KeyEvent(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                      std::uint32_t state) {
    auto* self = static_cast<Target*>(data);
    if (self->m_state == nullptr) {
        return;
    }
    // The key's own symbol, as XLookupKeysym(event, 0) gives it to the X11 target.
    const xkb_keycode_t code = key + 8;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(self->m_state, code);
    const xkb_keysym_t* syms = nullptr;
    // Level 0 is the symbol without Shift, taken in the layout in force. The comparison below
    // therefore ignores modifiers: Shift+Page Down steps on just as Page Down does, and only the
    // log line tells them apart.
    const int count = xkb_keymap_key_get_syms_by_level(self->m_keymap, code, layout, 0, &syms);
    const xkb_keysym_t sym = count > 0 ? syms[0] : XKB_KEY_NoSymbol;
    char name[64] = "?";
    if (sym != XKB_KEY_NoSymbol) {
        xkb_keysym_get_name(sym, name, sizeof name);
    }
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    std::string line = std::string(pressed ? "press " : "release ") + name + " real";
    if (const unsigned mods = self->XModifiers(); mods != 0) {
        char held[32];
        std::snprintf(held, sizeof held, " mods 0x%x", mods);
        line += held;
    }
    // Logged before the key is acted on, so "press" comes ahead of the "layer" line it causes.
    self->Log(line);
    if (pressed && (sym == XKB_KEY_Home || sym == self->m_nextKey)) {
        if (self->m_options.reactDelayMs == 0) {
            self->ApplyKey(sym);
        } else {
            self->m_pending.emplace_back(
                Clock::now() + std::chrono::milliseconds(self->m_options.reactDelayMs), sym);
        }
    }
}

// Puts both buffers into one shared memory file, back to back. At 320x240 a row takes 1280 bytes
// and an image 307200, so the pool holds 614400 bytes and the second buffer starts at offset
// 307200. Rows have no padding, which lets Draw fill an image in one run.
bool Target::CreateBuffers() {
    const int stride = m_options.width * 4;
    const std::size_t one = static_cast<std::size_t>(stride) * m_options.height;
    const int fd = memfd_create("sample-target", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(2 * one)) != 0) {
        return false;
    }
    void* data = mmap(nullptr, 2 * one, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(m_shm, fd, static_cast<std::int32_t>(2 * one));
    static const wl_buffer_listener listener = {BufferRelease};
    for (int i = 0; i < 2; ++i) {
        m_buffers[i].buffer =
            wl_shm_pool_create_buffer(pool, static_cast<std::int32_t>(i * one), m_options.width,
                                      m_options.height, stride, WL_SHM_FORMAT_XRGB8888);
        m_buffers[i].pixels =
            reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(data) + i * one);
        wl_buffer_add_listener(m_buffers[i].buffer, &listener, &m_buffers[i]);
    }
    // The buffers keep the pool's memory alive and the mapping needs no descriptor, so both
    // handles can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    return true;
}

// Paints m_drawnLayer, not m_layer, so callers set it first. It may dispatch events while it waits
// for a free buffer, so other callbacks can run inside this call. If the connection fails during
// the wait, nothing is drawn.
void Target::Draw() {
    // A buffer the compositor no longer reads; with two, one frees at each commit.
    Buffer* free = nullptr;
    while ((free = !m_buffers[0].busy   ? &m_buffers[0]
                   : !m_buffers[1].busy ? &m_buffers[1]
                                        : nullptr) == nullptr) {
        if (wl_display_dispatch(m_display) < 0) {
            return;
        }
    }
    // Packs a colour as 0xRRGGBB: red 0x12, green 0x34, blue 0x56 give 0x123456. The top byte is
    // ignored in the XRGB format.
    const auto pixel = [](sample_target::Rgb c) {
        return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    };
    std::fill_n(free->pixels, static_cast<std::size_t>(m_options.width) * m_options.height,
                pixel(sample_target::LayerColour(m_drawnLayer)));
    const sample_target::Box box =
        sample_target::MarkerBox(m_drawnLayer, m_options.width, m_options.height);
    const std::uint32_t marker = pixel(sample_target::MarkerColour(m_drawnLayer));
    // Fills the marker row by row, a pixel's index being y * width + x: in a 320 wide window, row
    // 2 and column 10 is 650. Nothing is clipped here, so the box has to lie inside the window.
    for (int y = box.y; y < box.y + box.h; ++y) {
        std::fill_n(free->pixels + static_cast<std::size_t>(y) * m_options.width + box.x, box.w,
                    marker);
    }
    // From here until BufferRelease the compositor may read the pixels, so they must not be
    // written.
    free->busy = true;
    wl_surface_attach(m_surface, free->buffer, 0, 0);
    wl_surface_damage(m_surface, 0, 0, m_options.width, m_options.height);
    if (!m_ready) {
        // "ready" once the compositor has shown the first layer.
        static const wl_callback_listener listener = {FrameDone};
        // The frame request belongs to the next commit, so it has to be made before it.
        wl_callback_add_listener(wl_surface_frame(m_surface), &listener, this);
    }
    wl_surface_commit(m_surface);
}

// A frame callback fires once and is then destroyed. Several can be outstanding if Draw ran more
// than once before the first came back; the m_ready test keeps "ready" to a single line.
void Target::FrameDone(void* data, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    auto* self = static_cast<Target*>(data);
    if (!self->m_ready) {
        self->m_ready = true;
        self->Log("ready 0x" + [] {
            char hex[32];
            // The pid is written in hexadecimal: 4660 appears as 0x1234.
            std::snprintf(hex, sizeof hex, "%lx", static_cast<unsigned long>(getpid()));
            return std::string(hex);
        }());
    }
}

// A surface with an xdg role may not get a buffer before its first configure is acknowledged, so
// the first Draw happens here and not in Create. An acknowledgement takes effect with the next
// commit; later configures need no new pixels, so a bare commit completes them.
void Target::SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* self = static_cast<Target*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (!self->m_configured) {
        self->m_configured = true;
        self->Draw();
    } else {
        wl_surface_commit(self->m_surface);
    }
}

// Moves to another layer; a key that leaves the layer as it is causes no drawing and no log line.
// If the next key is Home too, both flags are true and LayerAfterKey decides.
void Target::ApplyKey(xkb_keysym_t key) {
    const int before = m_layer;
    m_layer =
        sample_target::LayerAfterKey(m_options, m_layer, key == XKB_KEY_Home, key == m_nextKey);
    if (m_layer == before) {
        return;
    }
    xdg_toplevel_set_title(m_toplevel, sample_target::ShownTitle(m_options, m_layer).c_str());
    if (m_options.drawDelayMs == 0) {
        m_drawnLayer = m_layer;
        Draw();
    } else {
        // A further key before the drawing is due replaces the due time, and the layer between is
        // not drawn. With a delay of 200 ms and keys at 0 and 150 ms from layer 1, one drawing
        // follows at about 350 ms, logged as "drawn 3".
        m_drawDue = Clock::now() + std::chrono::milliseconds(m_options.drawDelayMs);
        m_drawPending = true;
        wl_surface_commit(m_surface);
    }
    // Done by the compositor before the log says so: tests read the title after that line.
    wl_display_roundtrip(m_display);
    Log("layer " + std::to_string(m_layer + 1));
}

// Connects, binds the globals and sets up the window. The seat is not required: without one the
// window still shows but gets no keys. On failure the destructor cleans up what was made.
bool Target::Create() {
    m_display = wl_display_connect(nullptr);
    if (m_display == nullptr || m_xkb == nullptr) {
        return false;
    }
    m_registry = wl_display_get_registry(m_display);
    static const wl_registry_listener listener = {Global, GlobalRemove};
    wl_registry_add_listener(m_registry, &listener, this);
    // By the time this returns, Global has run for the globals that exist now, so the checks below
    // can rely on the pointers.
    wl_display_roundtrip(m_display);
    if (m_compositor == nullptr || m_shm == nullptr || m_base == nullptr || !CreateBuffers()) {
        return false;
    }
    m_surface = wl_compositor_create_surface(m_compositor);
    m_xdgSurface = xdg_wm_base_get_xdg_surface(m_base, m_surface);
    static const xdg_surface_listener surfaceListener = {SurfaceConfigure};
    xdg_surface_add_listener(m_xdgSurface, &surfaceListener, this);
    m_toplevel = xdg_surface_get_toplevel(m_xdgSurface);
    static const xdg_toplevel_listener toplevelListener = {ToplevelConfigure, ToplevelClose,
                                                           ToplevelBounds, ToplevelCapabilities};
    xdg_toplevel_add_listener(m_toplevel, &toplevelListener, this);
    xdg_toplevel_set_app_id(m_toplevel, "sample-target");
    xdg_toplevel_set_title(m_toplevel, sample_target::ShownTitle(m_options, 0).c_str());
    xdg_toplevel_set_min_size(m_toplevel, m_options.width, m_options.height);
    xdg_toplevel_set_max_size(m_toplevel, m_options.width, m_options.height);
    // A commit without a buffer asks the compositor for the first configure; SurfaceConfigure goes
    // on from there once Run dispatches it.
    wl_surface_commit(m_surface);
    return true;
}

// Each round does the work that is due, then waits for the compositor or the next due time, then
// runs the callbacks. Returns 0 when the window is closed and 1 when the connection fails.
int Target::Run() {
    const int fd = wl_display_get_fd(m_display);
    while (!m_closed) {
        while (!m_pending.empty() && m_pending.front().first <= Clock::now()) {
            const xkb_keysym_t key = m_pending.front().second;
            // Taken off before ApplyKey, whose roundtrip runs callbacks that may append to this
            // queue.
            m_pending.pop_front();
            ApplyKey(key);
        }
        if (m_drawPending && m_drawDue <= Clock::now()) {
            // Cleared before drawing: Draw and the roundtrip can run a key callback that asks for
            // a new delayed drawing, and clearing it afterwards would lose that request.
            m_drawPending = false;
            m_drawnLayer = m_layer;
            Draw();
            wl_display_roundtrip(m_display);
            Log("drawn " + std::to_string(m_drawnLayer + 1));
        }
        // Reading can only be prepared while no event is queued, so the queue is emptied first.
        // Once it succeeds, it must be matched by either a read or a cancel, as both branches
        // below do.
        while (wl_display_prepare_read(m_display) != 0) {
            wl_display_dispatch_pending(m_display);
        }
        // Requests are buffered on the client side; without sending them before the wait, the
        // compositor would have nothing to answer.
        wl_display_flush(m_display);
        // Worked out after the dispatch above, since those callbacks may have added a due time. -1
        // waits for the compositor alone.
        int timeout = -1;
        std::vector<Clock::time_point> due;
        if (!m_pending.empty()) {
            due.push_back(m_pending.front().first);
        }
        if (m_drawPending) {
            due.push_back(m_drawDue);
        }
        if (!due.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                *std::min_element(due.begin(), due.end()) - Clock::now());
            // The conversion cuts off fractions: 4.7 ms left becomes 4, and the added 1 makes the
            // wait end after the due time and not just before it, which would cost extra rounds. A
            // time already 3 ms past gives -2, raised to 0 so that it is not taken for an endless
            // wait.
            timeout = static_cast<int>(std::max<long long>(0, wait.count() + 1));
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeout) > 0) {
            if (wl_display_read_events(m_display) < 0) {
                return 1; // the compositor is gone
            }
        } else {
            // Reached on a timeout or an interrupted poll, when there is nothing to read.
            wl_display_cancel_read(m_display);
        }
        if (wl_display_dispatch_pending(m_display) < 0) {
            return 1;
        }
    }
    return 0;
}

} // namespace

// The options and the log are declared before the target, so they outlive it. A status of 0 or
// more from StartUp ends the program with that exit code; a negative one means carry on. Exit code
// 2 is for an unknown key name, 1 for a window that cannot be made or a lost connection.
int main(int argc, char** argv) {
    Options options;
    sample_target::LogFile log;
    if (const int status = sample_target::StartUp(argc, argv, kUsage, nullptr, options, log);
        status >= 0) {
        return status;
    }
    Target target(options, log.get());
    if (!target.SetNextKey(options.nextKey)) {
        std::fprintf(stderr, "sample-target-wayland: no keysym is named %s\n",
                     options.nextKey.c_str());
        return 2;
    }
    if (!target.Create()) {
        std::fprintf(stderr, "sample-target-wayland: cannot connect to the compositor or make "
                             "the window\n");
        return 1;
    }
    return target.Run();
}
