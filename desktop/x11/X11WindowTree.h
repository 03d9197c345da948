// Walking the window tree between a client window, its window manager frame and the root.
// The caller traps errors (X11ErrorTrap); None means the walk failed or found nothing.
#pragma once

#include <X11/Xlib.h>

// The window's parent; None at the root or when the window is gone.
Window ParentOf(Display* display, Window window);

// The ancestor that is a child of the root (the window manager's frame, or the window itself
// when nothing reparented it); None for the root itself or a window that is gone.
Window TopLevelOf(Display* display, Window window);

// The window's top-level (TopLevelOf) and where its outer top-left corner is on the screen, with
// its border's width and its outer size (border included). False when the window is gone.
struct FramePlace {
    Window frame = None;
    int x = 0;
    int y = 0;
    int border = 0;
    int outerWidth = 0;
    int outerHeight = 0;
};
bool FindFrame(Display* display, Window window, FramePlace& place);

// The outer top-left corner of the window's frame in screen pixels (FindFrame's x and y): the
// origin of every rectangle the program grabs. False when the window is gone.
bool OuterOrigin(Display* display, Window window, int& x, int& y);

// True when `window` is `ancestor` or lies inside it.
bool IsSameOrInside(Display* display, Window window, Window ancestor);

// The application's own window for any window of its tree: the nearest one carrying WM_STATE,
// looking up from `window` first (a focused child), then down from its top-level (a frame).
// Without a window manager nothing carries WM_STATE: the top-level is the client then.
Window ClientWindowOf(Display* display, Window window, Atom wmState);
