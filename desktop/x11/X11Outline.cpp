#include "desktop/x11/X11Outline.h"

#include <algorithm>

#include "desktop/x11/X11ErrorTrap.h"

X11Outline::X11Outline(Display* display, Window root) : m_display(display), m_root(root) {}

X11Outline::~X11Outline() {
    X11ErrorTrap trap(m_display);
    for (const Window bar : m_bars) {
        if (bar != None) {
            XDestroyWindow(m_display, bar);
        }
    }
    XFlush(m_display);
}

bool X11Outline::Create() {
    X11ErrorTrap trap(m_display);
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(m_display, screen);
    attributes.border_pixel = BlackPixel(m_display, screen);
    attributes.save_under = True;
    for (Window& bar : m_bars) {
        // Each bar: one white pixel inside a black border of one pixel.
        bar = XCreateWindow(
            m_display, m_root, 0, 0, 1, 1, 1, CopyFromParent, InputOutput, CopyFromParent,
            CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWSaveUnder, &attributes);
    }
    return !trap.Failed();
}

bool X11Outline::Place(long x, long y, long w, long h) {
    if (m_bars[0] == None && !Create()) {
        return false;
    }
    X11ErrorTrap trap(m_display);
    constexpr long t = kThickness;
    // X coordinates are 16 bits: the rectangle is cut to the screen and the line beside it.
    const long screenW = DisplayWidth(m_display, DefaultScreen(m_display));
    const long screenH = DisplayHeight(m_display, DefaultScreen(m_display));
    const long left = std::clamp(x - t, -t, screenW);
    const long top = std::clamp(y - t, -t, screenH);
    const long right = std::clamp(x + w + t, 0L, screenW + t);
    const long bottom = std::clamp(y + h + t, 0L, screenH + t);
    const long outerW = std::max(right - left, 2 * t);
    const long outerH = std::max(bottom - top, 2 * t);
    struct Bar {
        long x, y, w, h; // outer, border included
    };
    // The upright bars first: the level ones lie above them at the corners.
    const Bar bars[4] = {{left, top, t, outerH},
                         {left + outerW - t, top, t, outerH},
                         {left, top, outerW, t},
                         {left, top + outerH - t, outerW, t}};
    for (int i = 0; i < 4; ++i) {
        // The size XMoveResizeWindow takes is inside the border.
        XMoveResizeWindow(m_display, m_bars[i], static_cast<int>(bars[i].x),
                          static_cast<int>(bars[i].y), static_cast<unsigned>(bars[i].w - 2),
                          static_cast<unsigned>(bars[i].h - 2));
    }
    if (!m_mapped) {
        for (const Window bar : m_bars) {
            XMapRaised(m_display, bar);
        }
        m_mapped = true;
    }
    XFlush(m_display);
    return !trap.Failed();
}
