/*
 * Speaks to the window manager through Xlib about windows that FLTK already shows. State changes
 * and activation go out as client messages to the root window, the Motif hints are written on the
 * window itself, and the frame size is read from a property. Without a display or an X window id
 * the functions do nothing, or return zeros, so they have to be called after the window is shown.
 */
#include "ui/fltk/FltkWmHints.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <vector>

#include "base/x11/X11Property.h"

namespace {
constexpr long kNetWmStateAdd = 1;
constexpr long kSourceApplication = 1;
constexpr long kSourcePager = 2;

// Motif hints: which functions the window manager offers. The listed ones only; the "all but
// these" form (bit 0) is ignored by openbox.
constexpr long kMwmHintsFunctions = 1;
constexpr long kMwmFuncMove = 4;

} // namespace

void AddNetWmStates(Fl_Window& window, std::initializer_list<const char*> states) {
    const Window xid = fl_xid(&window);
    if (fl_display == nullptr || xid == 0) {
        return;
    }
    const Atom netWmState = XInternAtom(fl_display, "_NET_WM_STATE", False);
    std::vector<Atom> atoms;
    for (const char* name : states) {
        atoms.push_back(XInternAtom(fl_display, name, False));
    }
    // One message carries two states.
    for (std::size_t i = 0; i < atoms.size(); i += 2) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = xid;
        event.xclient.message_type = netWmState;
        event.xclient.format = 32;
        event.xclient.data.l[0] = kNetWmStateAdd;
        event.xclient.data.l[1] = static_cast<long>(atoms[i]);
        // Three states make two messages: i = 0 carries the first and second, i = 2 the third with
        // 0 in the other slot.
        event.xclient.data.l[2] = i + 1 < atoms.size() ? static_cast<long>(atoms[i + 1]) : 0;
        event.xclient.data.l[3] = kSourceApplication;
        // With these masks on the root window the event reaches the window manager, which has
        // redirected the root's children to itself.
        XSendEvent(fl_display, DefaultRootWindow(fl_display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    // Xlib only queues requests; the flush sends them now rather than when the loop next speaks to
    // the server.
    XFlush(fl_display);
}

void RemoveCloseFunction(Fl_Window& window) {
    const Window xid = fl_xid(&window);
    if (fl_display == nullptr || xid == 0) {
        return;
    }
    const Atom motifHints = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    // Format 32 data is passed to Xlib as an array of long, even where a long has 64 bits. The
    // first field says that only the functions field counts, and that field holds the move bit
    // alone, so resizing and closing are both withheld.
    long hints[5] = {kMwmHintsFunctions, kMwmFuncMove, 0, 0, 0};
    XChangeProperty(fl_display, xid, motifHints, motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XFlush(fl_display);
}

FrameExtents GetFrameExtents(const Fl_Window& window) {
    FrameExtents extents;
    const Window xid = fl_xid(&window);
    if (fl_display == nullptr || xid == 0) {
        return extents;
    }
    const std::vector<unsigned long> values = ReadLongsProperty(
        fl_display, xid, XInternAtom(fl_display, "_NET_FRAME_EXTENTS", False), XA_CARDINAL, 4);
    // Any other count leaves the zeros in place. The property lists left, right, top, bottom, the
    // same order as the struct's fields.
    if (values.size() == 4) {
        extents = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                   static_cast<int>(values[2]), static_cast<int>(values[3])};
    }
    return extents;
}

void ActivateWindow(Fl_Window& window) {
    const Window xid = fl_xid(&window);
    if (fl_display == nullptr || xid == 0) {
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xid;
    event.xclient.message_type = XInternAtom(fl_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // Source "pager": a request on the user's behalf, which focus-stealing prevention lets pass.
    event.xclient.data.l[0] = kSourcePager;
    // No time of a user event is known here, so CurrentTime (0) is sent. The remaining fields stay
    // 0 from the initializer.
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(fl_display, DefaultRootWindow(fl_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(fl_display);
}
