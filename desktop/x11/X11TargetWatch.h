// What our connection learns of one target window from the X server's events, so that a run
// needs few requests: where the frame is (ConfigureNotify, ReparentNotify), so that a grab needs
// no request to find its origin; the title, read once per change (PropertyNotify); and, for a
// wait, pixel changes in an area (DAMAGE, on the window manager's frame, which reports drawing
// into the client too).
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <string>

#include "desktop/WindowWatch.h"

class X11TargetWatch {
public:
    // Starts watching the client window. Fails (Valid() false) when the window is gone.
    // damageEventBase: the DAMAGE extension's first event number, or -1 to leave the pixels
    // unwatched.
    X11TargetWatch(Display* display, Window client, Atom netWmName, int damageEventBase,
                   const WatchArea& area);
    // Lets go of the Damage object and of the events it asked for.
    ~X11TargetWatch();
    X11TargetWatch(const X11TargetWatch&) = delete;
    X11TargetWatch& operator=(const X11TargetWatch&) = delete;

    bool Valid() const { return m_frame != None; }
    Window Client() const { return m_client; }
    // The frame's outer top-left corner on the screen, as its last ConfigureNotify gave it.
    int OriginX() const { return m_originX; }
    int OriginY() const { return m_originY; }
    // The frame (the root's child that holds the client) and its outer size, border included.
    Window Frame() const { return m_frame; }
    int OuterWidth() const { return m_outerWidth; }
    int OuterHeight() const { return m_outerHeight; }

    bool WatchesPixels() const { return m_damageEventBase >= 0; }
    void SetArea(const WatchArea& area) { m_area = area; }
    // The title as last read, while no change has been announced since; null otherwise.
    const std::string* KnownTitle() const { return m_titleKnown ? &m_title : nullptr; }
    void SetKnownTitle(std::string title) {
        m_title = std::move(title);
        m_titleKnown = true;
    }
    // Takes in one event of our connection; false when it is none of this watch's.
    bool Handle(const XEvent& event);
    // Whether the title or the area's pixels changed since the last call.
    bool TakeChanged();

private:
    // Finds the frame, asks for its events and its pixel changes, and reads where it is.
    bool Follow();
    void Unfollow();
    bool DamageInArea(const XRectangle& damaged) const;

    Display* m_display;
    Window m_client;
    Atom m_netWmName;
    int m_damageEventBase;
    WatchArea m_area;
    Window m_frame = None;
    Damage m_damage = None;
    int m_originX = 0;
    int m_originY = 0;
    int m_border = 0;
    int m_outerWidth = 0;
    int m_outerHeight = 0;
    bool m_changed = false;
    std::string m_title;
    bool m_titleKnown = false;
};
