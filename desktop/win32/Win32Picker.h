// One pick on Windows: a top-most window over the whole screen that shows what the screen
// showed when the pick began (so nothing looks different) and takes the mouse (SetCapture) and
// the keyboard; a drag with the left button outlined as it goes (Win32Outline); Escape or the
// right button to cancel, the arrow keys to move the pointer by one pixel and Enter to press or
// release. The window under the press is WindowFromPoint's, taken to its root (GA_ROOT), with
// the covering window click-through for that moment. Its loop takes only its own window's
// messages: other windows' timers wait until the pick ends, as on X11.
#pragma once

#include "base/win32/Win32Api.h"

#include <string>

#include "desktop/Desktop.h"

class Win32Picker {
public:
    explicit Win32Picker(HINSTANCE instance) : m_instance(instance) {}

    // See IDesktop::PickDrag.
    bool Pick(PickedDrag& drag, std::string& error);

private:
    HINSTANCE m_instance;
};

// The top-level window of another application that holds the point, the way a click there
// would find it; nullptr over the desktop or no window.
HWND TopLevelWindowAt(POINT point);
