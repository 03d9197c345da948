// sway-click X Y [W H]: a click of the left button at (X, Y) of the layout, through a virtual
// pointer (wlr-virtual-pointer-unstable-v1), for tests on a headless seat that has no pointer.
// W x H is the size of the whole layout; without them, the layout is taken to be the one output
// at 0,0. Exits 0 once the compositor has the click.

#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {
constexpr std::uint32_t kLeftButton = 0x110; // BTN_LEFT

struct Globals {
    wl_seat* seat = nullptr;
    wl_output* output = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    int width = 0;
    int height = 0;
};

void Mode(void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h,
          std::int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
        static_cast<Globals*>(data)->width = w;
        static_cast<Globals*>(data)->height = h;
    }
}
void Geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
              std::int32_t, const char*, const char*, std::int32_t) {}
void Done(void*, wl_output*) {}
void Scale(void*, wl_output*, std::int32_t) {}
void Text(void*, wl_output*, const char*) {}

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 &&
               globals->output == nullptr) {
        globals->output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
        static const wl_output_listener listener = {Geometry, Mode, Done, Scale, Text, Text};
        wl_output_add_listener(globals->output, &listener, globals);
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

std::uint32_t Now() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        std::fputs("usage: sway-click X Y [LAYOUT_WIDTH LAYOUT_HEIGHT]\n", stderr);
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fputs("sway-click: no compositor\n", stderr);
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {Global, GlobalRemove};
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    wl_display_roundtrip(display);
    if (argc == 5) {
        globals.width = std::atoi(argv[3]);
        globals.height = std::atoi(argv[4]);
    }
    if (globals.pointers == nullptr || globals.seat == nullptr || globals.width <= 0) {
        std::fputs("sway-click: the compositor offers no virtual pointer\n", stderr);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.pointers, globals.seat);
    wl_display_roundtrip(display);
    // The seat gains a pointer with this one: clients (XWayland) take theirs when told, so the
    // click waits until they have had time to.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    zwlr_virtual_pointer_v1_motion_absolute(
        pointer, Now(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
        static_cast<std::uint32_t>(globals.width), static_cast<std::uint32_t>(globals.height));
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    zwlr_virtual_pointer_v1_button(pointer, Now(), kLeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    zwlr_virtual_pointer_v1_button(pointer, Now(), kLeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    // The pointer leaves the seat with this program: a client still at the click first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
