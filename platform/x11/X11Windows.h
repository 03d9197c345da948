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

    WindowId GetForegroundWindow();
    std::string GetWindowText(WindowId window);
    void PostKey(WindowId window, Key key);
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error);
};
