#include "desktop/x11/X11FramePixmap.h"

#include <X11/extensions/Xcomposite.h>

#include "desktop/x11/X11ErrorTrap.h"

X11FramePixmap::X11FramePixmap(Display* display) : m_display(display) {
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 2;
    m_available = XCompositeQueryExtension(display, &event, &error) != 0 &&
                  XCompositeQueryVersion(display, &major, &minor) != 0 && (major > 0 || minor >= 2);
}

X11FramePixmap::~X11FramePixmap() {
    Release();
}

void X11FramePixmap::FreePixmap() {
    if (m_pixmap != None) {
        X11ErrorTrap trap(m_display);
        XFreePixmap(m_display, m_pixmap);
        m_pixmap = None;
    }
    m_stale = true;
}

void X11FramePixmap::Release() {
    FreePixmap();
    if (m_redirected) {
        // The frame may be gone, and with it the redirection.
        X11ErrorTrap trap(m_display);
        XCompositeUnredirectWindow(m_display, m_frame, CompositeRedirectAutomatic);
        XFlush(m_display);
    }
    m_redirected = false;
    m_frame = None;
}

bool X11FramePixmap::Name(std::string& why) {
    FreePixmap();
    X11ErrorTrap trap(m_display);
    if (!m_redirected) {
        // Refused when this connection has redirected it before; a compositing manager's own
        // redirection does not stand in the way of ours.
        XCompositeRedirectWindow(m_display, m_frame, CompositeRedirectAutomatic);
        m_redirected = !trap.Failed();
    }
    X11ErrorTrap naming(m_display);
    XWindowAttributes attributes{};
    // A window that is not mapped has no pixmap: BadMatch.
    const Pixmap pixmap = XCompositeNameWindowPixmap(m_display, m_frame);
    const Status got = XGetWindowAttributes(m_display, m_frame, &attributes);
    if (naming.Failed() || got == 0 || attributes.map_state != IsViewable) {
        X11ErrorTrap cleanup(m_display);
        XFreePixmap(m_display, pixmap);
        why = got == 0 ? "the target window is gone" : "the target window is not shown";
        return false;
    }
    m_pixmap = pixmap;
    m_source.drawable = pixmap;
    m_source.visual = attributes.visual;
    m_source.depth = attributes.depth;
    m_source.colormap = attributes.colormap != None
                            ? attributes.colormap
                            : DefaultColormap(m_display, DefaultScreen(m_display));
    m_source.width = attributes.width + 2 * attributes.border_width;
    m_source.height = attributes.height + 2 * attributes.border_width;
    m_stale = false;
    return true;
}

const X11GrabSource* X11FramePixmap::Source(Window frame, int outerWidth, int outerHeight,
                                            std::string& why) {
    if (!m_available) {
        why = "the X server has no Composite extension";
        return nullptr;
    }
    if (frame != m_frame) {
        Release();
        m_frame = frame;
    }
    if (m_stale || outerWidth != m_source.width || outerHeight != m_source.height) {
        if (!Name(why)) {
            return nullptr;
        }
    }
    return &m_source;
}

void X11FramePixmap::Handle(const XEvent& event) {
    if (m_frame == None || event.xany.window != m_frame) {
        return;
    }
    switch (event.type) {
    case MapNotify:
    case UnmapNotify:
        // Unmapped, the pixmap keeps the last pixels; mapped again, the server has a new one.
        m_stale = true;
        break;
    case DestroyNotify:
        // The server has dropped the redirection with the window; the pixmap is still ours.
        FreePixmap();
        m_redirected = false;
        m_frame = None;
        break;
    default:
        break;
    }
}
