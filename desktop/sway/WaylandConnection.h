// A connection to the Wayland compositor with the globals the desktop face uses: shared memory,
// the seat, the outputs (where each lies in the layout, its scale and rotation), screencopy and
// the virtual keyboard manager.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_shm;
struct wl_seat;
struct wl_output;
struct zwlr_screencopy_manager_v1;
struct zwp_virtual_keyboard_manager_v1;

struct WaylandOutput {
    wl_output* output = nullptr;
    std::uint32_t globalName = 0;
    int x = 0; // layout position
    int y = 0;
    int pixelWidth = 0; // current mode
    int pixelHeight = 0;
    int scale = 1;
    int transform = 0; // WL_OUTPUT_TRANSFORM_*
    // The size in layout units, as windows and the user's numbers count; a quarter turn
    // (odd transforms) swaps the sides.
    int LogicalWidth() const { return Side(transform % 2 != 0 ? pixelHeight : pixelWidth); }
    int LogicalHeight() const { return Side(transform % 2 != 0 ? pixelWidth : pixelHeight); }
    int Side(int pixels) const { return scale > 0 ? pixels / scale : pixels; }
};

class WaylandConnection {
public:
    WaylandConnection();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connects to $WAYLAND_DISPLAY and learns the globals. False with a reason when there is no
    // compositor, or it lacks screencopy, the virtual keyboard or shared memory.
    bool Open(std::string& error);

    wl_display* Display() const { return m_display; }
    wl_shm* Shm() const { return m_shm; }
    wl_seat* Seat() const { return m_seat; }
    zwlr_screencopy_manager_v1* Screencopy() const { return m_screencopy; }
    zwp_virtual_keyboard_manager_v1* KeyboardManager() const { return m_keyboards; }
    const std::vector<WaylandOutput>& Outputs() const { return m_outputs; }
    // Waits until the compositor has handled every request sent so far. False when the
    // connection is broken.
    bool Roundtrip();
    // Reads and handles events until done() holds. False when the connection broke or the
    // compositor said nothing for timeoutMs.
    bool DispatchUntil(const std::function<bool()>& done, int timeoutMs);

private:
    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_shm* m_shm = nullptr;
    wl_seat* m_seat = nullptr;
    zwlr_screencopy_manager_v1* m_screencopy = nullptr;
    zwp_virtual_keyboard_manager_v1* m_keyboards = nullptr;
    std::vector<WaylandOutput> m_outputs;
};
