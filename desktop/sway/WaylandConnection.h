// A connection to the Wayland compositor with the globals the desktop face uses: shared memory,
// the seat, the outputs (where each lies in the layout, from xdg-output, and its rotation),
// screencopy and the virtual keyboard manager.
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
struct wl_compositor;
struct zwlr_layer_shell_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_screencopy_manager_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

struct WaylandOutput {
    wl_output* output = nullptr;
    zxdg_output_v1* layout = nullptr;
    std::uint32_t globalName = 0;
    // The output's place in the layout, in the units windows and the user's numbers count:
    // scale and rotation applied, as xdg-output tells them (wl_output's own geometry says 0, 0
    // on wlroots, and its scale is a whole number).
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int transform = 0; // WL_OUTPUT_TRANSFORM_*
};

class WaylandConnection {
public:
    WaylandConnection();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // Connects to $WAYLAND_DISPLAY and learns the globals. False with a reason when there is no
    // compositor, or it lacks screencopy, the virtual keyboard, xdg-output or shared memory.
    bool Open(std::string& error);

    wl_display* Display() const { return m_display; }
    wl_shm* Shm() const { return m_shm; }
    wl_seat* Seat() const { return m_seat; }
    zwlr_screencopy_manager_v1* Screencopy() const { return m_screencopy; }
    zwp_virtual_keyboard_manager_v1* KeyboardManager() const { return m_keyboards; }
    // For surfaces above every window (outlines); null when the compositor has no layer shell.
    wl_compositor* Compositor() const { return m_compositor; }
    zwlr_layer_shell_v1* LayerShell() const { return m_layerShell; }
    // For moving the pointer while picking; null when the compositor has no virtual pointers.
    zwlr_virtual_pointer_manager_v1* PointerManager() const { return m_pointers; }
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
    void LearnLayout(WaylandOutput& output);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_shm* m_shm = nullptr;
    wl_seat* m_seat = nullptr;
    zwlr_screencopy_manager_v1* m_screencopy = nullptr;
    zwp_virtual_keyboard_manager_v1* m_keyboards = nullptr;
    zxdg_output_manager_v1* m_layouts = nullptr;
    wl_compositor* m_compositor = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    zwlr_virtual_pointer_manager_v1* m_pointers = nullptr;
    std::vector<WaylandOutput> m_outputs;
};
