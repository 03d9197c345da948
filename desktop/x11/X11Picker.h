// One pick on an X display: the pointer and the keyboard grabbed on the root window with a cross
// pointer, a drag with button 1 outlined as it goes, Escape or button 3 to cancel, the arrow
// keys to move the pointer by one pixel and Enter to press or release. Every grab is released
// before Pick returns, on every path. The pick reads the connection's events while it runs and
// passes on every one it does not use, so that nothing learnt of other windows meanwhile is lost.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>

#include "desktop/Desktop.h"

class X11Picker {
public:
    // What a press landed on: the window as the program names it (kNoWindow for none) and its
    // outer top-left corner in screen pixels. rootChild is the root's child under the pointer,
    // None over the bare root.
    struct Target {
        WindowId window = kNoWindow;
        int originX = 0;
        int originY = 0;
    };
    using TargetFinder = std::function<Target(Window rootChild)>;
    // Takes an event of the connection that the pick does not use, as the connection's reader
    // would have had it, had no pick been running.
    using PassOn = std::function<void(const XEvent& event)>;

    X11Picker(Display* display, Window root, TargetFinder findTarget, PassOn passOn);

    // See IDesktop::PickDrag. A signal that interrupts the wait (SIGTERM, SIGINT) cancels the
    // pick, so that the program can go on to serve it.
    bool Pick(PickedDrag& drag, std::string& error);

private:
    Display* m_display;
    Window m_root;
    TargetFinder m_findTarget;
    PassOn m_passOn;
};
