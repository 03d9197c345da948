#include "desktop/gnome/GnomeDesktop.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Keys.h"

const char kGnomeExtensionNotice[] =
    "Layercopier's GNOME Shell extension is not enabled, so the window titles are unknown here.\n\n"
    "The target is the window you click after Start!, and a run ends when its picture stays "
    "(the title rule needs the titles).\n\n"
    "To enable the extension (installed with Layercopier), run\n"
    "    gnome-extensions enable layercopier@layercopier.localhost\n"
    "then log out and in again.\n\n"
    "During a run GNOME shows its screen sharing indicator, and keys go to the window that has "
    "the focus: leave the target in front.";

namespace {
// How long the first frame of a new cast may take.
constexpr int kFirstFrameTimeoutMs = 3000;
// The X keysyms of the modifiers a chord holds, in the order they are pressed.
struct ModifierKey {
    std::uint8_t modifier;
    std::uint32_t keysym;
};
// PostKey walks this table forwards to press and backwards to release, so the modifiers come up in
// the reverse order.
constexpr ModifierKey kModifierKeys[] = {
    {kModCtrl, 0xffe3},  // Control_L
    {kModShift, 0xffe1}, // Shift_L
    {kModAlt, 0xffe9},   // Alt_L
    {kModSuper, 0xffeb}, // Super_L
};
} // namespace

// isOwnX11Window is asked with or without the extension, x11Foreground only without it.
GnomeDesktop::GnomeDesktop(std::function<WindowId()> x11Foreground,
                           std::function<bool(WindowId)> isOwnX11Window)
    : m_x11Foreground(std::move(x11Foreground)), m_isOwnX11Window(std::move(isOwnX11Window)) {}

GnomeDesktop::~GnomeDesktop() {
    EndCast();
}

// XDG_CURRENT_DESKTOP can be a colon-separated list such as "ubuntu:GNOME", hence the substring
// search.
bool GnomeDesktop::InGnomeSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    return wayland != nullptr && *wayland != '\0' && desktops != nullptr &&
           std::strstr(desktops, "GNOME") != nullptr;
}

// The bus comes first because the name checks and the keyboard use it. A missing extension is no
// failure: it only sets the mode the other methods follow.
bool GnomeDesktop::Open(std::string& error) {
    if (!m_bus.Open(error)) {
        return false;
    }
    if (!m_bus.HasOwner("org.gnome.Mutter.ScreenCast") ||
        !m_bus.HasOwner("org.gnome.Mutter.RemoteDesktop")) {
        error = "mutter's ScreenCast and RemoteDesktop are not on the session bus";
        return false;
    }
    m_keyboard = std::make_unique<MutterKeyboard>(m_bus);
    if (!m_keyboard->Open(error)) {
        return false;
    }
    m_hasExtension = m_shell.Present();
    return true;
}

std::string GnomeDesktop::DesktopNotice() {
    return m_hasExtension ? std::string() : std::string(kGnomeExtensionNotice);
}

WindowId GnomeDesktop::GetForegroundWindow() {
    if (m_hasExtension) {
        std::string ignored;
        const auto windows = m_shell.List(ignored);
        if (windows) {
            for (const ShellWindow& window : *windows) {
                if (window.focused) {
                    return window.id;
                }
            }
        }
        return kNoWindow;
    }
    // Only our own windows are known by id; any other window in front is "the focused one".
    const WindowId x11 = m_x11Foreground();
    return x11 != kNoWindow && m_isOwnX11Window(x11) ? x11 : kGnomeFocusedWindow;
}

std::string GnomeDesktop::GetWindowText(WindowId window) {
    if (!m_hasExtension) {
        return {};
    }
    const std::optional<ShellWindow> found = m_shell.Find(window);
    return found ? found->title : std::string();
}

bool GnomeDesktop::PostKey(WindowId window, const KeyChord& chord, std::string& error) {
    if (m_hasExtension) {
        const std::optional<ShellWindow> found = m_shell.Find(window);
        if (!found) {
            error = kTargetGoneError;
            return false;
        }
        // Mutter types into the focused window, whichever it is.
        if (!found->focused) {
            error = "the target window does not have the keyboard focus";
            return false;
        }
    } else if (window == m_castWindow && m_cast && m_cast->Closed()) {
        error = kTargetGoneError;
        return false;
    }
    bool sent = true;
    std::size_t pressed = 0;
    // The count also moves past a modifier whose press failed. For Ctrl+Alt with Alt failing at
    // index 2, pressed ends at 3, so the release loop lets go of Alt and then Ctrl.
    for (; pressed < std::size(kModifierKeys) && sent; ++pressed) {
        if ((chord.modifiers & kModifierKeys[pressed].modifier) != 0) {
            sent = m_keyboard->Send(kModifierKeys[pressed].keysym, true, error);
        }
    }
    sent = sent && m_keyboard->Send(chord.keysym, true, error) &&
           m_keyboard->Send(chord.keysym, false, error);
    // Every modifier pressed is let go, whatever failed.
    std::string ignored;
    // Errors go to a separate string here, so that a failed release does not overwrite the reason
    // the chord was not sent.
    while (pressed-- > 0) {
        if ((chord.modifiers & kModifierKeys[pressed].modifier) != 0) {
            m_keyboard->Send(kModifierKeys[pressed].keysym, false, ignored);
        }
    }
    return sent;
}

// Makes the window the one being cast, reusing the running cast when it is already that window's.
// The old cast ends before the new one is tried, so a failure leaves none running.
bool GnomeDesktop::Cast(WindowId window, std::string& error) {
    if (m_cast && m_castWindow == window) {
        return true;
    }
    EndCast();
    if (m_hasExtension && !m_shell.Find(window)) {
        error = kTargetGoneError;
        return false;
    }
    auto cast = std::make_unique<MutterWindowCast>(m_bus);
    auto frames = std::make_unique<PipeWireFrames>();
    const std::optional<std::uint64_t> id =
        window == kGnomeFocusedWindow ? std::nullopt : std::optional<std::uint64_t>(window);
    // Start has to come before Open, which reads the node of the started cast. Both objects stay
    // local until both steps succeed, so the members never hold half a cast.
    if (!cast->Start(id, error) || !frames->Open(cast->Node(), error)) {
        return false;
    }
    m_cast = std::move(cast);
    m_frames = std::move(frames);
    m_castWindow = window;
    // The kept frame belongs to the previous cast and must not pass for a picture of the new
    // window.
    m_frame = KeptFrame{};
    return true;
}

void GnomeDesktop::EndCast() {
    // The frames go before the session whose node they read.
    m_frames.reset();
    m_cast.reset();
    m_castWindow = kNoWindow;
}

// A failure can be dropped here because GrabWindowPixels calls Cast again and reports its error.
void GnomeDesktop::PrepareGrabs(WindowId window) {
    std::string ignored;
    Cast(window, ignored);
}

void GnomeDesktop::ReleaseGrabs(WindowId window) {
    // A release for any other window leaves the running cast alone.
    if (window == m_castWindow) {
        EndCast();
    }
}

bool GnomeDesktop::GrabWindowPixels(WindowId window, int x, int y, int w, int h,
                                    ScreenBitmap& frame, std::string& error) {
    if (!Cast(window, error)) {
        return false;
    }
    if (m_cast->Closed() || m_frames->Ended() ||
        !m_frames->LastFrame(m_frame, kFirstFrameTimeoutMs, error)) {
        // Mutter ends the cast of a window that closed.
        const bool gone = m_cast->Closed() || m_frames->Ended();
        EndCast();
        if (gone) {
            error = kTargetGoneError;
        }
        return false;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
    // Filled with zeros so that the parts of the rectangle outside the window's frame come out
    // black.
    m_grab.assign(rowBytes * static_cast<std::size_t>(h), 0);
    // Cuts the rectangle to the frame. With x = -10, w = 100 and a frame 50 wide, left is 0 and
    // right is 50; those 50 pixels land 10 pixels into each output row. Using left and top as
    // lower bounds keeps the extents from going negative.
    const int left = std::clamp(x, 0, m_frame.width);
    const int right = std::clamp(x + w, left, m_frame.width);
    const int top = std::clamp(y, 0, m_frame.height);
    const int bottom = std::clamp(y + h, top, m_frame.height);
    for (int row = top; row < bottom; ++row) {
        const std::uint8_t* from =
            m_frame.pixels.data() + (static_cast<std::size_t>(row) * m_frame.width + left) * 4;
        std::uint8_t* to =
            m_grab.data() + static_cast<std::size_t>(row - y) * rowBytes + (left - x) * 4;
        std::memcpy(to, from, static_cast<std::size_t>(right - left) * 4);
    }
    frame = ScreenBitmap{};
    frame.width = w;
    frame.height = h;
    frame.bitsPerPixel = 32;
    // The bitmap points into m_grab, a copy, so it survives the end of the cast but not the next
    // grab.
    frame.pixels = m_grab.data();
    frame.stride = static_cast<std::ptrdiff_t>(rowBytes);
    return true;
}

bool GnomeDesktop::PickDrag(PickedDrag& drag, std::string& error) {
    drag = PickedDrag{};
    // The error is set because an empty one would mean that the user cancelled.
    error = "picking a rectangle is not available on GNOME (Wayland): type X, Y, W and H";
    return false;
}

std::unique_ptr<IOutline> GnomeDesktop::ShowOutline(WindowId, int, int, int, int) {
    return nullptr;
}

WindowId GnomeDesktop::GetLastForeignWindow() {
    if (!m_hasExtension) {
        return kNoWindow;
    }
    std::string ignored;
    const auto windows = m_shell.List(ignored);
    if (windows) {
        // Takes the first listed window that is not ours, so the answer depends on the order in
        // which the shell lists them.
        for (const ShellWindow& window : *windows) {
            if (!IsOwnWindow(window.id)) {
                return window.id;
            }
        }
    }
    return kNoWindow;
}

bool GnomeDesktop::ListWindows(std::vector<ListedWindow>& windows, std::string& error) {
    windows.clear();
    if (!m_hasExtension) {
        error = "the windows are listed only with Layercopier's GNOME Shell extension enabled";
        return false;
    }
    const auto listed = m_shell.List(error);
    if (!listed) {
        return false;
    }
    for (const ShellWindow& window : *listed) {
        // The listing already carries each pid, so no further lookup through IsOwnWindow is
        // needed.
        if (window.pid != static_cast<std::uint32_t>(getpid())) {
            windows.push_back(
                {window.id,
                 Rect{window.x, window.y, window.x + window.width, window.y + window.height},
                 window.title});
        }
    }
    return true;
}

bool GnomeDesktop::ActivateWindow(WindowId window, std::string& error) {
    if (!m_hasExtension) {
        error = "windows are activated only with Layercopier's GNOME Shell extension enabled";
        return false;
    }
    if (!m_shell.Find(window)) {
        error = kTargetGoneError;
        return false;
    }
    return m_shell.Activate(window, error);
}

bool GnomeDesktop::IsOwnWindow(WindowId window) {
    if (window == kNoWindow || window == kGnomeFocusedWindow) {
        return false;
    }
    if (m_hasExtension) {
        const std::optional<ShellWindow> found = m_shell.Find(window);
        if (found) {
            return found->pid == static_cast<std::uint32_t>(getpid());
        }
    }
    // Reached without the extension, and also for an id the shell does not find, which may still
    // be an X11 id of ours.
    return m_isOwnX11Window(window);
}
