// The desktop face on GNOME (mutter) under Wayland: frames from a ScreenCast of the target
// window through PipeWire, keys through RemoteDesktop, and windows, titles and focus from our
// own GNOME Shell extension. Without the extension the target is the window that has the focus
// when the user clicks, and its title is unknown. Our own windows stay with the UI face (FLTK
// under XWayland).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "desktop/gnome/MutterKeyboard.h"
#include "desktop/gnome/MutterWindowCast.h"
#include "desktop/gnome/PipeWireFrames.h"
#include "desktop/gnome/SessionBus.h"
#include "desktop/gnome/ShellWindows.h"

// Stands for "the window that has the focus" where the extension is missing: mutter records
// that window when given no id. No id mutter or X hands out is this large.
constexpr WindowId kGnomeFocusedWindow = ~WindowId{0} - 1;

// What the user is told once, at the first Start!, when the extension is not enabled.
extern const char kGnomeExtensionNotice[];

class GnomeDesktop : public IDesktop {
public:
    // x11Foreground: the X window XWayland has in front (our own, or kNoWindow when a Wayland
    // window has the focus); isOwnX11Window: whether an X window is one the UI face shows.
    GnomeDesktop(std::function<WindowId()> x11Foreground,
                 std::function<bool(WindowId)> isOwnX11Window);
    ~GnomeDesktop() override;

    // Whether this session looks like GNOME on Wayland: WAYLAND_DISPLAY set and GNOME in
    // XDG_CURRENT_DESKTOP.
    static bool InGnomeSession();
    // Connects to the session bus and starts the keyboard session. False with a reason when
    // mutter's ScreenCast or RemoteDesktop is not on the bus.
    bool Open(std::string& error);
    // Whether our shell extension answers.
    bool HasExtension() const { return m_hasExtension; }

    WindowId GetForegroundWindow() override;
    std::string GetWindowText(WindowId window) override;
    bool PostKey(WindowId window, const KeyChord& chord, std::string& error) override;
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error) override;
    void PrepareGrabs(WindowId window) override;
    void ReleaseGrabs(WindowId window) override;
    // GNOME lets no ordinary window cover the screen above the shell or take the pointer
    // from it: the typed rectangle is what counts.
    bool PickDrag(PickedDrag& drag, std::string& error) override;
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) override;
    WindowId GetLastForeignWindow() override;
    bool ListWindows(std::vector<ListedWindow>& windows, std::string& error) override;
    bool ActivateWindow(WindowId window, std::string& error) override;
    std::string WindowIdText(WindowId window) override { return std::to_string(window); }
    bool CanPickAndShow() override { return false; }
    bool KnowsTitles() override { return m_hasExtension; }
    std::string DesktopNotice() override;
    bool IsOwnWindow(WindowId window) override;

private:
    // The cast of the window, started when it is not the one running.
    bool Cast(WindowId window, std::string& error);
    void EndCast();

    std::function<WindowId()> m_x11Foreground;
    std::function<bool(WindowId)> m_isOwnX11Window;
    SessionBus m_bus;
    ShellWindows m_shell{m_bus};
    std::unique_ptr<MutterKeyboard> m_keyboard;
    bool m_hasExtension = false;
    // The window being cast and its frames.
    WindowId m_castWindow = kNoWindow;
    std::unique_ptr<MutterWindowCast> m_cast;
    std::unique_ptr<PipeWireFrames> m_frames;
    KeptFrame m_frame;
    // What a grab hands out: the rectangle, black where it leaves the window.
    std::vector<std::uint8_t> m_grab;
};
