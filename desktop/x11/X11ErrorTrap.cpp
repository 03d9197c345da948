#include "desktop/x11/X11ErrorTrap.h"

namespace {
// Traps nest (a helper that traps may be called inside a trap); the innermost one is on top.
// One thread only, as everywhere in Xlib use here.
X11ErrorTrap* g_top = nullptr;
// The handler that was installed before the outermost trap.
XErrorHandler g_original = nullptr;
} // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : m_display(display), m_firstSerial(NextRequest(display)), m_outer(g_top) {
    m_previous = XSetErrorHandler(&X11ErrorTrap::Handler);
    if (m_outer == nullptr) {
        g_original = m_previous;
    }
    g_top = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    Collect();
    g_top = m_outer;
    XSetErrorHandler(m_previous);
}

void X11ErrorTrap::Collect() {
    // An error can only still be on its way for a request the server has not answered yet.
    if (LastKnownRequestProcessed(m_display) < NextRequest(m_display) - 1) {
        XSync(m_display, False);
    }
}

bool X11ErrorTrap::Failed() {
    Collect();
    return m_errorCode != 0;
}

int X11ErrorTrap::Handler(Display* display, XErrorEvent* event) {
    for (X11ErrorTrap* trap = g_top; trap != nullptr; trap = trap->m_outer) {
        if (trap->m_display == display && event->serial >= trap->m_firstSerial) {
            if (trap->m_errorCode == 0) {
                trap->m_errorCode = event->error_code;
            }
            return 0;
        }
    }
    // Another connection's error (FLTK's, say) goes where it went before; an old error of our
    // own connection is dropped, since the default handler would end the process.
    for (X11ErrorTrap* trap = g_top; trap != nullptr; trap = trap->m_outer) {
        if (trap->m_display == display) {
            return 0;
        }
    }
    if (g_original != nullptr) {
        return g_original(display, event);
    }
    return 0;
}
