// Windows of other applications on an X server: the foreground window, titles, key delivery
// and grabs. Uses a display connection of its own; X errors never end the process.
#pragma once

#include <memory>
#include <string>

#include "platform/ScreenBitmap.h"
#include "platform/Types.h"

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
    // Through XTEST when the window holds the input focus (real applications ignore synthetic
    // keys), else as one synthetic KeyPress sent to the window alone.
    void PostKey(WindowId window, Key key);
    // Origin: the outer top-left corner of the window's frame.
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error);

    // Whether grabs go through shared memory; false on a remote display or before Open.
    bool UsesSharedMemory() const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
