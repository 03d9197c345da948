// What our own windows tell the window manager beyond what FLTK sends itself.
#pragma once

#include <initializer_list>

class Fl_Window;

// Adds states (atom names such as "_NET_WM_STATE_ABOVE") to a shown window through the
// _NET_WM_STATE client message, the way a mapped window asks for them.
void AddNetWmStates(Fl_Window& window, std::initializer_list<const char*> states);

// Takes the close function (and with it the close box) and resizing from a shown window
// (Motif hints); moving stays.
void RemoveCloseFunction(Fl_Window& window);

struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};
// The decoration the window manager put around a shown window (_NET_FRAME_EXTENTS); zero
// when it tells none.
FrameExtents GetFrameExtents(const Fl_Window& window);

// Asks the window manager to activate (raise and focus) a shown window, as the system does for
// a dialog it shows. Needed because openbox gives no focus on its own to a window kept off the
// taskbar, and without the focus Escape and Enter cannot reach it.
void ActivateWindow(Fl_Window& window);
