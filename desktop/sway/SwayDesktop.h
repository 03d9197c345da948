// The desktop face on sway and other wlroots compositors: windows from sway's IPC tree, grabs
// through wlr-screencopy, keys through a virtual keyboard. Our own windows stay with the UI
// face (FLTK under XWayland). XWayland targets are views of the same tree and go the same way.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "desktop/sway/SwayIpc.h"
#include "desktop/sway/SwayTree.h"
#include "desktop/sway/WaylandConnection.h"
#include "desktop/sway/WaylandScreenGrabber.h"
#include "desktop/sway/WaylandVirtualKeyboard.h"

class SwayDesktop : public IDesktop {
public:
    // pump: how the UI's event loop reads a watch's connections. isOwnX11Window tells the X
    // windows the UI face shows for us (our windows are XWayland views here).
    SwayDesktop(EventPump pump, std::function<bool(std::uint64_t)> isOwnX11Window);
    ~SwayDesktop() override;

    // Whether this session looks like sway: WAYLAND_DISPLAY and SWAYSOCK set.
    static bool InSwaySession();
    // Connects to sway's IPC and to the compositor. False with a reason when either is missing
    // or the compositor lacks screencopy or the virtual keyboard.
    bool Open(std::string& error);

    WindowId GetForegroundWindow() override;
    std::string GetWindowText(WindowId window) override;
    bool PostKey(WindowId window, const KeyChord& chord, std::string& error) override;
    // The key of the X keysym value with the modifiers held (KeyModifierMask), to the window
    // alone: it must hold the keyboard focus, as the compositor gives keys only to that one.
    bool SendKey(WindowId window, std::uint32_t keysym, unsigned modifiers, std::string& error);
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error) override;
    std::unique_ptr<IWindowWatch> WatchWindow(WindowId window, const WatchArea& area,
                                              WindowChanged changed) override;
    // Picking through overlay surfaces of the layer shell (WaylandPicker).
    bool PickDrag(PickedDrag& drag, std::string& error) override;
    // An overlay surface of the layer shell on each output the outline meets (WaylandOutline).
    // Null also when the compositor has no layer shell.
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) override;
    WindowId GetLastForeignWindow() override { return kNoWindow; }
    // Every view but our own, in the tree's order (sway keeps no stacking across workspaces).
    bool ListWindows(std::vector<ListedWindow>& windows, std::string& error) override;
    bool ActivateWindow(WindowId window, std::string& error) override;
    // Sway's node ids, as swaymsg's [con_id=...] takes them.
    std::string WindowIdText(WindowId window) override { return std::to_string(window); }
    bool CanPickAndShow() override { return m_wayland.LayerShell() != nullptr; }

    // Whether the view is one of this process's windows: by pid, or, for an XWayland view,
    // by the UI face's knowledge of its X window.
    bool IsOwnWindow(WindowId window) override;
    // The view as the tree holds it now; nothing when it is gone.
    std::optional<SwayView> FindView(WindowId window);

private:
    std::optional<std::vector<SwayView>> Views();

    EventPump m_pump;
    std::function<bool(std::uint64_t)> m_isOwnX11Window;
    SwayIpc m_ipc;
    std::string m_socketPath;
    WaylandConnection m_wayland;
    WaylandScreenGrabber m_grabber;
    std::unique_ptr<WaylandVirtualKeyboard> m_keyboard;
};
