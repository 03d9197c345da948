/*
 * Answers questions about windows from the latest list that came over the bus: Reported stores
 * each readable report in m_windows, and the window queries take in waiting reports before they
 * search it. Open must come first; it loads the script, waits for a first list, then hands the bus
 * to the UI's loop and tries keys and a capture. Callers know windows by the numbers IdOf gives
 * out, and FindWindow turns a number back into a reported window. If KWin refuses keys or
 * captures, the desktop still opens, with a notice to show.
 */
#include "desktop/kde/KdeDesktop.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "desktop/kde/KWinScript.h"

namespace {
// How long KWin may take to run the script and send its first report.
constexpr auto kFirstReportTimeout = std::chrono::seconds(5);

std::string ThisExecutable() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    // The path ends up in the notice's Exec line, so a failed read gives a fixed path rather than
    // an empty one.
    return error ? std::string("/usr/bin/layercopier") : path.string();
}
} // namespace

std::string KdeAuthorisationNotice(const std::string& executable, const std::string& refusal) {
    return "KWin lets only the programs it knows capture windows and press keys in them, and "
           "it does not know this one (" +
           refusal +
           ").\n\n"
           "Install the Layercopier package, or, to run this copy, save these lines as "
           "~/.local/share/applications/layercopier.desktop and start Layercopier again:\n\n"
           "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Layercopier\n"
           "Exec=" +
           executable +
           "\n"
           "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n"
           "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n\n"
           "Keys go to the window that has the keyboard focus: leave the target in front "
           "during a run.";
}

KdeDesktop::KdeDesktop(EventPump pump, std::function<bool(std::uint64_t)> isOwnX11Window)
    : m_pump(std::move(pump)), m_isOwnX11Window(std::move(isOwnX11Window)) {}

KdeDesktop::~KdeDesktop() {
    // The pump's callback can lead to Reported, which writes m_windows. Members die in reverse
    // order of declaration, so without this line m_windows would go before the handle.
    m_pumpHandle.reset();
}

bool KdeDesktop::InKdeSession() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (wayland == nullptr || *wayland == '\0' || desktops == nullptr) {
        return false;
    }
    std::istringstream names(desktops);
    // Whole names between colons are compared: "ubuntu:KDE" matches, "KDE-test" does not.
    for (std::string name; std::getline(names, name, ':');) {
        if (name == "KDE") {
            return true;
        }
    }
    return false;
}

bool KdeDesktop::Open(std::string& error) {
    // The order matters: the script's text needs the unique name of an open bus, and the handler
    // must be in place before the script can report.
    if (!m_bus.Open([this](const std::string& json) { Reported(json); }, error) ||
        !m_bus.LoadScript(KWinScriptText(m_bus.UniqueName()), error)) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kFirstReportTimeout;
    // Ends once Reported has stored a list. A report that does not parse leaves m_windows empty,
    // and the wait goes on until the deadline.
    while (!m_windows && std::chrono::steady_clock::now() < deadline) {
        if (!m_bus.ProcessFor(100)) {
            error = "the session bus connection broke";
            return false;
        }
    }
    if (!m_windows) {
        error = "KWin's script did not report the windows";
        return false;
    }
    // Until here Open read the bus itself; from now on the UI's loop does.
    m_pumpHandle = m_pump(m_bus.Fd(), [this] { m_bus.Process(); });

    // KWin refuses both without a desktop entry that asks for them; a one-pixel capture tells.
    m_inputOpen = m_input.Open(m_inputError);
    KWinCapture probe;
    std::string captureError;
    const bool captured = m_bus.CaptureArea(0, 0, 1, 1, probe, captureError);
    // A failed probe brings up the notice only if KWin refused it; other capture failures pass
    // here. When input and capture both fail, the notice gives the input's reason.
    if (!m_inputOpen || (!captured && m_bus.RefusedByKWin())) {
        m_notice =
            KdeAuthorisationNotice(ThisExecutable(), m_inputOpen ? captureError : m_inputError);
    }
    return true;
}

void KdeDesktop::Reported(const std::string& json) {
    std::optional<std::vector<KWinWindow>> windows = ParseKWinWindows(json);
    // An unreadable report leaves the last good list in place.
    if (windows) {
        m_windows = std::move(windows);
    }
}

WindowId KdeDesktop::IdOf(const KWinWindow& window) {
    // A known id keeps its number from report to report. Entries are never removed, so a closed
    // window's number is not given to another: after 1 and 2, the next new id gets 3 even if
    // window 1 is gone.
    const auto [it, added] = m_ids.try_emplace(window.uuid, m_nextId);
    if (added) {
        ++m_nextId;
    }
    return it->second;
}

std::optional<KWinWindow> KdeDesktop::FindWindow(WindowId window) {
    Refresh();
    if (m_windows) {
        for (const KWinWindow& candidate : *m_windows) {
            if (IdOf(candidate) == window) {
                // A copy, because a later Refresh may replace the list that holds the candidate.
                return candidate;
            }
        }
    }
    return std::nullopt;
}

bool KdeDesktop::IsOwn(const KWinWindow& window) const {
    // Either sign is enough: our process id, or an X window that the UI face claims. 0 stands for
    // no X window and is not asked about.
    return window.pid == static_cast<int>(getpid()) ||
           (window.x11Window != 0 && m_isOwnX11Window(window.x11Window));
}

WindowId KdeDesktop::GetForegroundWindow() {
    Refresh();
    if (m_windows) {
        for (const KWinWindow& window : *m_windows) {
            if (window.active) {
                return IdOf(window);
            }
        }
    }
    return kNoWindow;
}

std::string KdeDesktop::GetWindowText(WindowId window) {
    const std::optional<KWinWindow> found = FindWindow(window);
    return found ? found->caption : std::string();
}

bool KdeDesktop::CanSendKey(const KeyChord& chord, std::string& error) {
    // With the input closed there is no key table to ask, so the chord passes here and PostKey
    // fails with the input's own reason.
    if (m_inputOpen && !m_input.HasKey(chord.keysym)) {
        error = "the keyboard has no key for " + chord.name;
        return false;
    }
    return true;
}

bool KdeDesktop::PostKey(WindowId window, const KeyChord& chord, std::string& error) {
    const std::optional<KWinWindow> found = FindWindow(window);
    if (!found) {
        error = kTargetGoneError;
        return false;
    }
    if (!m_inputOpen) {
        error = m_inputError;
        return false;
    }
    // KWin gives fake keys to the focused window, whichever it is.
    if (!found->active) {
        error = "the target window does not have the keyboard focus";
        return false;
    }
    return m_input.SendKey(chord.keysym, chord.modifiers, error);
}

bool KdeDesktop::GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                                  std::string& error) {
    const std::optional<KWinWindow> found = FindWindow(window);
    if (!found) {
        error = kTargetGoneError;
        return false;
    }
    // Touching the edge counts as inside: in a window 800 wide, x 700 with w 100 fits (700 + 100 =
    // 800), x 701 does not.
    const bool inside = x >= 0 && y >= 0 && x + w <= found->width && y + h <= found->height;
    m_screenGrabReason.clear();
    bool grabbed = false;
    int left = 0, top = 0;
    // The rectangle counts from the frame's corner, so it can be cut out of the capture only when
    // both have the same size.
    if (inside && m_bus.CaptureWindow(found->uuid, m_capture, error) &&
        m_capture.width == found->width && m_capture.height == found->height) {
        // The window's own pixels: its frame is the whole capture.
        grabbed = true;
        left = x;
        top = y;
    } else {
        m_screenGrabReason = inside ? "KWin gave the window's pixels in another size than its frame"
                                    : "the rectangle reaches out of the window";
        // The frame's corner turns window coordinates into screen ones: x 10 in a window at 200
        // asks for 210. This capture starts at the rectangle itself, so left and top stay 0.
        grabbed = m_bus.CaptureArea(found->x + x, found->y + y, w, h, m_capture, error);
    }
    if (!grabbed) {
        // The window may have closed during the capture; a second look lets the caller hear that
        // instead of the capture's error.
        if (!FindWindow(window)) {
            error = kTargetGoneError;
        }
        return false;
    }
    // The frame points into the capture, so all its rows and columns must exist there: left 30
    // with w 50 needs a width of at least 80.
    if (m_capture.width < left + w || m_capture.height < top + h) {
        error = "KWin's capture is smaller than the rectangle";
        return false;
    }
    frame = ScreenBitmap{};
    frame.width = w;
    frame.height = h;
    frame.bitsPerPixel = 32;
    frame.stride = m_capture.stride;
    // Nothing is copied, so the pixels hold only until the next grab writes m_capture. At 4 bytes
    // a pixel, top 2 and left 10 with a stride of 400 start at byte 2 * 400 + 10 * 4 = 840.
    frame.pixels = m_capture.pixels.data() + top * m_capture.stride + left * 4;
    return true;
}

bool KdeDesktop::PickDrag(PickedDrag& drag, std::string& error) {
    drag = PickedDrag{};
    error = "picking a rectangle is not available on KDE Plasma (Wayland): type X, Y, W and H";
    return false;
}

std::unique_ptr<IOutline> KdeDesktop::ShowOutline(WindowId, int, int, int, int) {
    return nullptr;
}

WindowId KdeDesktop::GetLastForeignWindow() {
    Refresh();
    if (m_windows) {
        for (const KWinWindow& window : *m_windows) {
            // The list runs from the top, so the first match is the frontmost foreign window,
            // whether or not it is active.
            if (window.ordinary && !IsOwn(window)) {
                return IdOf(window);
            }
        }
    }
    return kNoWindow;
}

bool KdeDesktop::ListWindows(std::vector<ListedWindow>& windows, std::string& error) {
    windows.clear();
    Refresh();
    if (!m_windows) {
        error = "KWin's script has not reported the windows";
        return false;
    }
    for (const KWinWindow& window : *m_windows) {
        if (window.ordinary && !IsOwn(window)) {
            windows.push_back(
                {IdOf(window),
                 Rect{window.x, window.y, window.x + window.width, window.y + window.height},
                 window.caption});
        }
    }
    return true;
}

bool KdeDesktop::IsOwnWindow(WindowId window) {
    const std::optional<KWinWindow> found = FindWindow(window);
    return found && IsOwn(*found);
}
