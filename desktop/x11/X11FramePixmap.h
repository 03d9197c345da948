// A window manager frame's own pixels, as the X server keeps them off the screen (the Composite
// extension): the frame and its client as they drew themselves, whatever is stacked above them
// or off the screen. The frame is redirected automatically, so the server still shows it as
// before; a compositing manager has redirected it already, which is just as good.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "desktop/x11/X11ScreenGrabber.h"

class X11FramePixmap {
public:
    explicit X11FramePixmap(Display* display);
    // Frees the pixmap and undoes the redirection.
    ~X11FramePixmap();
    X11FramePixmap(const X11FramePixmap&) = delete;
    X11FramePixmap& operator=(const X11FramePixmap&) = delete;

    // Whether the server has Composite with named pixmaps (0.2 or later).
    bool Available() const { return m_available; }

    // The pixmap of the frame at its outer size (border included), named again when the frame,
    // its size or its mapping changed since the last call. Null with the reason when there is
    // none: no Composite, or the frame is unmapped (iconified) or gone.
    const X11GrabSource* Source(Window frame, int outerWidth, int outerHeight, std::string& why);

    // Takes in an event of our connection: the frame mapped again, unmapped or destroyed makes
    // the pixmap stale. The frame's StructureNotify events are asked for by whoever follows it.
    void Handle(const XEvent& event);

    // Lets go of the pixmap and the redirection.
    void Release();

private:
    bool Name(std::string& why);
    void FreePixmap();

    Display* m_display;
    bool m_available = false;
    Window m_frame = None;     // the frame that Source last named, redirected by us if m_ours
    bool m_redirected = false; // by this connection
    Pixmap m_pixmap = None;
    bool m_stale = true;
    X11GrabSource m_source;
};
