// A rectangle outlined on the screen with one layered top-most window: a black, a white and a
// black line around the rectangle, the inside cut out of the window (SetWindowRgn) so that the
// pixels of the rectangle stay in view. It takes no clicks and never the focus.
#pragma once

#include "base/win32/Win32Api.h"

#include "desktop/Desktop.h"

class Win32Outline : public IOutline {
public:
    // Nothing shows until Place.
    explicit Win32Outline(HINSTANCE instance);
    ~Win32Outline() override;
    Win32Outline(const Win32Outline&) = delete;
    Win32Outline& operator=(const Win32Outline&) = delete;

    // Outlines w x h at (x, y) of the screen, just outside the rectangle; moves the outline when
    // it shows already. Parts beyond the screen are cut off. False when the window could not be
    // made.
    bool Place(long x, long y, long w, long h);

    static constexpr int kThickness = 3;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hwnd = nullptr;
};
