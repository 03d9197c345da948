// A rectangle outlined on the screen with four thin override-redirect windows around it: a
// white line between two black ones, so that it shows on any picture. Drawn by the X server
// itself (each bar is its background), with no XOR on the root: nothing is left behind under a
// compositing manager, and nothing needs to be redrawn.
#pragma once

#include <X11/Xlib.h>

#include <array>

#include "desktop/Desktop.h"

class X11Outline : public IOutline {
public:
    // Nothing shows until Place.
    X11Outline(Display* display, Window root);
    ~X11Outline() override;
    X11Outline(const X11Outline&) = delete;
    X11Outline& operator=(const X11Outline&) = delete;

    // Outlines w x h at (x, y) of the screen, just outside the rectangle; moves the outline when
    // it shows already. Parts beyond the screen are cut off. False when the server refused the
    // windows.
    bool Place(long x, long y, long w, long h);

    // The thickness of the line, in pixels.
    static constexpr int kThickness = 3;

private:
    bool Create();

    Display* m_display;
    Window m_root;
    std::array<Window, 4> m_bars{};
    bool m_mapped = false;
};
