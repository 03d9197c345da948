#include "desktop/x11/X11TargetWatch.h"

#include <X11/Xatom.h>

#include "desktop/x11/X11ErrorTrap.h"
#include "desktop/x11/X11WindowTree.h"

X11TargetWatch::X11TargetWatch(Display* display, Window client, Atom netWmName, int damageEventBase,
                               const WatchArea& area)
    : m_display(display), m_client(client), m_netWmName(netWmName),
      m_damageEventBase(damageEventBase), m_area(area) {
    Follow();
}

X11TargetWatch::~X11TargetWatch() {
    Unfollow();
}

bool X11TargetWatch::Follow() {
    X11ErrorTrap trap(m_display);
    FramePlace place;
    if (!FindFrame(m_display, m_client, place) || trap.Failed()) {
        return false;
    }
    const Window frame = place.frame;
    // The client's events tell of its title and of a new frame; the frame's of its moves.
    XSelectInput(m_display, m_client, PropertyChangeMask | StructureNotifyMask);
    if (frame != m_client) {
        XSelectInput(m_display, frame, StructureNotifyMask);
    }
    const Damage damage =
        WatchesPixels() ? XDamageCreate(m_display, frame, XDamageReportRawRectangles) : None;
    if (trap.Failed()) {
        if (damage != None) {
            X11ErrorTrap cleanup(m_display);
            XDamageDestroy(m_display, damage);
        }
        return false;
    }
    m_frame = frame;
    m_damage = damage;
    m_originX = place.x;
    m_originY = place.y;
    m_border = place.border;
    m_outerWidth = place.outerWidth;
    m_outerHeight = place.outerHeight;
    return true;
}

void X11TargetWatch::Unfollow() {
    if (m_frame == None) {
        return;
    }
    // The window may be gone already: nothing of this may end the process.
    X11ErrorTrap trap(m_display);
    if (m_damage != None) {
        XDamageDestroy(m_display, m_damage);
    }
    XSelectInput(m_display, m_client, NoEventMask);
    if (m_frame != m_client) {
        XSelectInput(m_display, m_frame, NoEventMask);
    }
    m_frame = None;
    m_damage = None;
    m_titleKnown = false;
}

bool X11TargetWatch::DamageInArea(const XRectangle& damaged) const {
    // Damage comes inside the frame's border; the area counts from its outer corner.
    const long left = static_cast<long>(damaged.x) + m_border;
    const long top = static_cast<long>(damaged.y) + m_border;
    return left < static_cast<long>(m_area.x) + m_area.w && m_area.x < left + damaged.width &&
           top < static_cast<long>(m_area.y) + m_area.h && m_area.y < top + damaged.height;
}

bool X11TargetWatch::Handle(const XEvent& event) {
    if (WatchesPixels() && event.type == m_damageEventBase + XDamageNotify) {
        const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
        if (damage.damage != m_damage) {
            return false;
        }
        m_changed = m_changed || DamageInArea(damage.area);
        return true;
    }
    const Window window = event.xany.window;
    if (window != m_client && window != m_frame) {
        return false;
    }
    switch (event.type) {
    case PropertyNotify:
        if (event.xproperty.atom == XA_WM_NAME || event.xproperty.atom == m_netWmName) {
            m_titleKnown = false;
            m_changed = true;
        }
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == m_frame) {
            m_originX = event.xconfigure.x;
            m_originY = event.xconfigure.y;
            m_border = event.xconfigure.border_width;
            m_outerWidth = event.xconfigure.width + 2 * m_border;
            m_outerHeight = event.xconfigure.height + 2 * m_border;
        }
        break;
    case ReparentNotify:
        // A window manager took the window into a frame, or let it go: follow the new one.
        if (event.xreparent.window == m_client) {
            Unfollow();
            Follow();
            m_changed = true;
        }
        break;
    case UnmapNotify:
        if (event.xunmap.window == m_client) {
            m_changed = true;
        }
        break;
    case DestroyNotify:
        // Gone: nothing is known of it any more, and a grab must find that out for itself.
        if (event.xdestroywindow.window == m_client) {
            Unfollow();
            m_changed = true;
        }
        break;
    default:
        break;
    }
    return true;
}

bool X11TargetWatch::TakeChanged() {
    const bool changed = m_changed;
    m_changed = false;
    return changed;
}
