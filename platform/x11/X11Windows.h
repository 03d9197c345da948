// Windows of other applications on an X server: the foreground window, titles, key delivery
// and grabs. Uses a display connection of its own; X errors never end the process.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/ScreenBitmap.h"
#include "platform/Types.h"

struct _XDisplay; // Xlib's Display

class X11Windows {
public:
    X11Windows();
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // displayName null: $DISPLAY.
    bool Open(const char* displayName, std::string& error);

    // The client window (the one the application made, not a window manager's frame) that is
    // active: _NET_ACTIVE_WINDOW when a window manager keeps it, else the input focus.
    WindowId GetForegroundWindow();
    // _NET_WM_NAME, else WM_NAME, bytes as they are; empty when the window is gone.
    std::string GetWindowText(WindowId window);
    // Press and release: through XTEST when the window holds the input focus (real
    // applications ignore synthetic keys), with held modifiers let go around it; else as
    // synthetic events sent to the window alone. False with a reason when the window is gone,
    // the keyboard map has no such key, or the server refused it.
    bool PostKey(WindowId window, Key key, std::string& error);
    // Origin: the outer top-left corner of the window's frame.
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error);

    // IPlatform::PickDrag on this connection; the window is the client of the top-level under
    // the press, its origin the one GrabWindowPixels uses. Panels, docks, the desktop and
    // override-redirect windows (menus, tooltips) are no window.
    bool PickDrag(PickedDrag& drag, std::string& error);
    // IPlatform::ShowOutline: override-redirect bars on this connection.
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h);
    // IPlatform::GetLastForeignWindow: the topmost viewable client, in the window manager's
    // stacking order (_NET_CLIENT_LIST_STACKING) when it keeps one, else the root's, that is
    // neither ours (isOwn) nor a panel, dock or desktop.
    WindowId GetLastForeignWindow(const std::function<bool(WindowId)>& isOwn);

    // Whether grabs go through shared memory; false on a remote display or before Open.
    bool UsesSharedMemory() const;

private:
    struct Connection;
    // The connection, for a request on a window that may exist; null with a reason when there
    // is no connection or the id names no window.
    _XDisplay* DisplayFor(WindowId window, std::string& error) const;

    std::unique_ptr<Connection> m_connection;
};
