// A watch on a window of another application: the backend tells the program when the window's
// title or the pixels of an area of it change, so that a wait can end as soon as the window
// shows something new instead of after a fixed pause.
#pragma once

#include <functional>

// The part of a window whose pixels matter, from its outer top-left corner (frame included), as
// a grab takes it.
struct WatchArea {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const WatchArea&) const = default;
};

class IWindowWatch {
public:
    virtual ~IWindowWatch() = default;

    // The area whose pixel changes count from now on; changes elsewhere in the window are not
    // reported.
    virtual void SetArea(const WatchArea& area) = 0;
    // Takes in at once every change the system has already made known, those still on their way
    // included, so that a caller about to decide that nothing changed does not miss one. True
    // when the title or the area's pixels changed since the last report; such a change is then
    // not reported again through WindowChanged.
    virtual bool Flush() = 0;
};

// Called from the event loop, never from inside a call to the platform layer (Flush included):
// the title or the area's pixels changed (or may have: a backend may report a redraw of the same
// pixels).
using WindowChanged = std::function<void()>;
