// One pick on a wlroots compositor: a lightly shaded surface of the layer shell over each output,
// on the top layer, taking the pointer and the keyboard above every window; a drag with the left
// button outlined as it goes (WaylandOutline, on the overlay layer above the shade), Escape or
// the right button to cancel, the arrow keys to move the pointer by one pixel (through a virtual
// pointer of our own) and Enter to press or release, as on X11. The surfaces go before Pick
// returns, on every path.
#pragma once

#include <functional>
#include <string>

#include "desktop/Desktop.h"

class WaylandConnection;

class WaylandPicker {
public:
    // What a press landed on: the window (kNoWindow for none) and its outer top-left corner,
    // both in layout coordinates.
    struct Target {
        WindowId window = kNoWindow;
        int originX = 0;
        int originY = 0;
    };
    using TargetFinder = std::function<Target(int x, int y)>;

    WaylandPicker(WaylandConnection& connection, TargetFinder findTarget);

    // See IDesktop::PickDrag. A signal that interrupts the wait cancels the pick.
    bool Pick(PickedDrag& drag, std::string& error);

private:
    bool Run(PickedDrag& drag, std::string& error);

    WaylandConnection& m_connection;
    TargetFinder m_findTarget;
};
