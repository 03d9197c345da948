/*
 * Drives a sway session over two connections: IPC for the layout tree and focus commands, and
 * Wayland for keys, grabs, picking and outlines. Window ids are sway's container ids. Nothing
 * about windows is cached: a query fetches the tree anew through Views, and most calls go through
 * FindView to turn an id into a current view. Positions given relative to a window are shifted by
 * the view's outer corner into layout coordinates. Open must succeed before keys are sent, as it
 * creates the keyboard.
 */
#include "desktop/sway/SwayDesktop.h"

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>

#include "base/Keys.h"
#include "desktop/sway/SwayWatch.h"
#include "desktop/sway/WaylandOutline.h"
#include "desktop/sway/WaylandPicker.h"

SwayDesktop::SwayDesktop(EventPump pump, std::function<bool(std::uint64_t)> isOwnX11Window)
    : m_pump(std::move(pump)), m_isOwnX11Window(std::move(isOwnX11Window)) {}

SwayDesktop::~SwayDesktop() = default;

bool SwayDesktop::InSwaySession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* sway = std::getenv("SWAYSOCK");
    // A variable that is set but empty counts as missing; both are needed, one for each
    // connection.
    return wayland != nullptr && *wayland != '\0' && sway != nullptr && *sway != '\0';
}

bool SwayDesktop::Open(std::string& error) {
    const char* socket = std::getenv("SWAYSOCK");
    m_socketPath = socket != nullptr ? socket : "";
    // The second connection is tried only if the first succeeds, so the error describes the first
    // step that failed. The keyboard comes last because it is built on the open Wayland
    // connection.
    if (!m_ipc.Connect(m_socketPath, error) || !m_wayland.Open(error)) {
        return false;
    }
    m_keyboard = std::make_unique<WaylandVirtualKeyboard>(m_wayland);
    return m_keyboard->Open(error);
}

std::optional<std::vector<SwayView>> SwayDesktop::Views() {
    std::optional<std::string> tree = m_ipc.Request(SwayIpcType::GetTree);
    if (!tree) {
        // Sway closes a connection it finds idle too long or out of step: one new try.
        std::string ignored;
        // Reconnects and asks once more; if that fails too, callers get no tree, which is
        // different from a tree without windows.
        if (!m_ipc.Connect(m_socketPath, ignored) ||
            !(tree = m_ipc.Request(SwayIpcType::GetTree))) {
            return std::nullopt;
        }
    }
    return ParseSwayViews(*tree);
}

// A tree that could not be fetched looks the same here as a missing window, so callers report the
// target as gone in both cases.
std::optional<SwayView> SwayDesktop::FindView(WindowId window) {
    const std::optional<std::vector<SwayView>> views = Views();
    if (views) {
        for (const SwayView& view : *views) {
            if (static_cast<WindowId>(view.id) == window) {
                return view;
            }
        }
    }
    return std::nullopt;
}

WindowId SwayDesktop::GetForegroundWindow() {
    const std::optional<std::vector<SwayView>> views = Views();
    if (views) {
        for (const SwayView& view : *views) {
            if (view.focused) {
                return static_cast<WindowId>(view.id);
            }
        }
    }
    return kNoWindow;
}

bool SwayDesktop::ListWindows(std::vector<ListedWindow>& windows, std::string& error) {
    windows.clear();
    const std::optional<std::vector<SwayView>> views = Views();
    if (!views) {
        error = "sway did not give its layout tree";
        return false;
    }
    for (const SwayView& view : *views) {
        const auto id = static_cast<WindowId>(view.id);
        // Asks for a fresh tree for each view, while the loop goes on over the list fetched above.
        if (IsOwnWindow(id)) {
            continue;
        }
        const SwayRect& r = view.outer;
        // Turns position and size into edges: x = 100 with width 640 gives a right edge of 740.
        windows.push_back({id, Rect{r.x, r.y, r.x + r.width, r.y + r.height}, view.name});
    }
    return true;
}

bool SwayDesktop::ActivateWindow(WindowId window, std::string& error) {
    if (!FindView(window)) {
        error = kTargetGoneError;
        return false;
    }
    const std::optional<std::string> reply =
        m_ipc.Request(SwayIpcType::RunCommand, "[con_id=" + std::to_string(window) + "] focus");
    // Parsing without exceptions: a missing reply gives null and malformed text a discarded value.
    // Neither is an array, so both end in the refusal below.
    const nlohmann::json results =
        reply ? nlohmann::json::parse(*reply, nullptr, false) : nlohmann::json();
    if (!results.is_array() || results.empty() || !results[0].is_object() ||
        results[0].value("success", false) != true) {
        error = "sway refused to focus the window";
        return false;
    }
    return true;
}

std::string SwayDesktop::GetWindowText(WindowId window) {
    const std::optional<SwayView> view = FindView(window);
    return view ? view->name : std::string();
}

bool SwayDesktop::PostKey(WindowId window, const KeyChord& chord, std::string& error) {
    // The chord's modifiers as X's state bits, which the virtual keyboard takes.
    unsigned modifiers = 0;
    modifiers |= (chord.modifiers & kModShift) != 0 ? kXModShift : 0u;
    modifiers |= (chord.modifiers & kModCtrl) != 0 ? kXModControl : 0u;
    modifiers |= (chord.modifiers & kModAlt) != 0 ? kXModAlt : 0u;
    modifiers |= (chord.modifiers & kModSuper) != 0 ? kXModSuper : 0u;
    return SendKey(window, chord.keysym, modifiers, error);
}

bool SwayDesktop::SendKey(WindowId window, std::uint32_t keysym, unsigned modifiers,
                          std::string& error) {
    const std::optional<SwayView> view = FindView(window);
    if (!view) {
        error = kTargetGoneError;
        return false;
    }
    // The compositor gives a virtual keyboard's keys to the focused window, whichever it is.
    if (!view->focused) {
        error = "the target window does not have the keyboard focus";
        return false;
    }
    return m_keyboard->SendKeysym(keysym, modifiers, error);
}

bool SwayDesktop::GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                                   std::string& error) {
    const std::optional<SwayView> view = FindView(window);
    if (!view) {
        error = kTargetGoneError;
        return false;
    }
    // A view whose outer corner is at (1920, 30) turns a request at (10, 20) into (1930, 50) in
    // the layout.
    return m_grabber.Grab(m_wayland, view->outer.x + x, view->outer.y + y, w, h, frame, error);
}

std::unique_ptr<IWindowWatch> SwayDesktop::WatchWindow(WindowId window, const WatchArea& area,
                                                       WindowChanged changed) {
    const std::optional<SwayView> view = FindView(window);
    if (!view) {
        return nullptr;
    }
    auto watch =
        std::make_unique<SwayWatch>(view->id, view->outer.x, view->outer.y, std::move(changed));
    // A watch that cannot be opened gives null, just as a missing window does, so the caller has
    // one case to handle.
    if (!watch->Open(m_socketPath, area, m_pump)) {
        return nullptr;
    }
    return watch;
}

bool SwayDesktop::PickDrag(PickedDrag& drag, std::string& error) {
    // Cleared first so nothing from an earlier pick is left in the results.
    drag = PickedDrag{};
    error.clear();
    // The view under the press: the last shown one that holds it, as floating views come after
    // tiled ones in the tree and lie above them.
    WaylandPicker picker(m_wayland, [this](int x, int y) {
        WaylandPicker::Target target;
        const std::optional<std::vector<SwayView>> views = Views();
        if (!views) {
            return target;
        }
        for (auto view = views->rbegin(); view != views->rend(); ++view) {
            const SwayRect& r = view->outer;
            // Right and bottom edges are exclusive: with one view at x 0 and width 640 beside
            // another at x 640, a press at 640 belongs to the second. Hidden views are skipped, as
            // their rectangles may overlap the shown ones.
            if (view->visible && x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height) {
                target = {static_cast<WindowId>(view->id), r.x, r.y};
                break;
            }
        }
        // With no view under the point this is still the default target.
        return target;
    });
    return picker.Pick(drag, error);
}

std::unique_ptr<IOutline> SwayDesktop::ShowOutline(WindowId window, int x, int y, int w, int h) {
    const std::optional<SwayView> view = FindView(window);
    if (!view) {
        return nullptr;
    }
    auto outline = std::make_unique<WaylandOutline>(m_wayland);
    if (!outline->Show(view->outer.x + x, view->outer.y + y, w, h)) {
        return nullptr;
    }
    return outline;
}

bool SwayDesktop::IsOwnWindow(WindowId window) {
    const std::optional<SwayView> view = FindView(window);
    if (!view) {
        return false;
    }
    // The process id is compared first. Otherwise a view with an X11 window is ours if the
    // callback given to the constructor says so; that callback must be set, since calling an empty
    // std::function throws.
    return view->pid == static_cast<int>(getpid()) ||
           (view->x11Window != 0 && m_isOwnX11Window(view->x11Window));
}
