// Turns X errors into results. Any foreign window can vanish between two requests, and Xlib's
// default error handler ends the process; every request on a window that is not ours runs
// inside a trap instead.
#pragma once

#include <X11/Xlib.h>

class X11ErrorTrap {
public:
    explicit X11ErrorTrap(Display* display);
    // Collects the errors of every request made so far, then puts the previous handler back.
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // True when a request made since the trap began failed. Waits for the server only when a
    // request is still unanswered.
    bool Failed();

private:
    static int Handler(Display* display, XErrorEvent* event);
    void Collect();

    Display* m_display;
    unsigned long m_firstSerial;
    XErrorHandler m_previous;
    X11ErrorTrap* m_outer;
    int m_errorCode = 0;
};
