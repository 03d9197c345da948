/*
 * Turns pointer and keyboard events into one rectangle drag across the screen. Pick runs an event
 * loop around three steps that share one DragState: press stores the starting corner and the
 * target, follow redraws the outline, release writes the result relative to the target's corner.
 * Mouse and keyboard feed the same steps, so a drag begun with the button can end with Enter and
 * the other way round. The cursor, the grab and the outline are locals made in that order, so on
 * every return the outline goes first, then the grab, then the cursor.
 */
#include "desktop/x11/X11Picker.h"

#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>

#include "desktop/x11/X11ErrorTrap.h"
#include "desktop/x11/X11Outline.h"

namespace {
// The pointer and the keyboard held by this connection until the end of the scope.
class InputGrab {
public:
    explicit InputGrab(Display* display) : m_display(display) {}
    ~InputGrab() {
        // Each flag is set only by a successful grab, so a Take that got the pointer but not the
        // keyboard still gives the pointer back here.
        if (m_keyboard) {
            XUngrabKeyboard(m_display, CurrentTime);
        }
        if (m_pointer) {
            XUngrabPointer(m_display, CurrentTime);
        }
        // Released for every other client before the caller goes on.
        XSync(m_display, False);
    }
    InputGrab(const InputGrab&) = delete;
    InputGrab& operator=(const InputGrab&) = delete;

    // Another client (a window manager busy with a key, a menu) may hold either for a moment:
    // asked again for up to a second before giving up.
    bool Take(Window root, Cursor cursor, std::string& error) {
        constexpr auto kPatience = std::chrono::seconds(1);
        constexpr auto kRetry = std::chrono::milliseconds(20);
        const auto end = std::chrono::steady_clock::now() + kPatience;
        int pointer = GrabNotViewable;
        int keyboard = GrabNotViewable;
        for (;;) {
            // A grab already held is kept across retries and only the missing one is asked for
            // again. The keyboard's turn comes once the pointer is held, so until then its status
            // keeps the starting value.
            if (!m_pointer) {
                // With owner_events False, events are reported against the root window, which
                // makes their subwindow field the root's child under the pointer, as TargetFinder
                // expects.
                pointer = XGrabPointer(m_display, root, False,
                                       ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                       GrabModeAsync, GrabModeAsync, None, cursor, CurrentTime);
                m_pointer = pointer == GrabSuccess;
            }
            if (m_pointer && !m_keyboard) {
                keyboard = XGrabKeyboard(m_display, root, False, GrabModeAsync, GrabModeAsync,
                                         CurrentTime);
                m_keyboard = keyboard == GrabSuccess;
            }
            if (m_pointer && m_keyboard) {
                return true;
            }
            // Checked after the attempt, so both grabs are tried at least once before the deadline
            // counts.
            if (std::chrono::steady_clock::now() >= end) {
                break;
            }
            std::this_thread::sleep_for(kRetry);
        }
        error = !m_pointer ? "another program holds the pointer (" + Reason(pointer) + ")"
                           : "another program holds the keyboard (" + Reason(keyboard) + ")";
        return false;
    }

private:
    static std::string Reason(int status) {
        switch (status) {
        case AlreadyGrabbed:
            return "AlreadyGrabbed";
        case GrabFrozen:
            return "GrabFrozen";
        case GrabInvalidTime:
            return "GrabInvalidTime";
        default:
            return "GrabNotViewable";
        }
    }

    Display* m_display;
    bool m_pointer = false;
    bool m_keyboard = false;
};

// Owns the cursor shown during the grab; Pick declares it before InputGrab so that it outlives the
// grab.
class CrossCursor {
public:
    explicit CrossCursor(Display* display)
        : m_display(display), m_cursor(XCreateFontCursor(display, XC_crosshair)) {}
    ~CrossCursor() {
        if (m_cursor != None) {
            XFreeCursor(m_display, m_cursor);
        }
    }
    CrossCursor(const CrossCursor&) = delete;
    CrossCursor& operator=(const CrossCursor&) = delete;
    Cursor get() const { return m_cursor; }

private:
    Display* m_display;
    Cursor m_cursor;
};

// Waits until the connection has an event; false when a signal came first.
bool WaitForEvent(Display* display) {
    // XPending has to come before poll: it sends buffered requests, such as the outline's last
    // move, and sees events Xlib has already read, for which the socket would no longer turn
    // readable.
    while (XPending(display) == 0) {
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        if (poll(&readable, 1, -1) < 0 && errno == EINTR) {
            return false;
        }
    }
    return true;
}

// Where the drag is, in screen pixels.
struct DragState {
    bool pressed = false;
    X11Picker::Target target;
    int pressX = 0, pressY = 0;
};
} // namespace

X11Picker::X11Picker(Display* display, Window root, TargetFinder findTarget, PassOn passOn)
    : m_display(display), m_root(root), m_findTarget(std::move(findTarget)),
      m_passOn(std::move(passOn)) {}

// On false, error is written here only when the grab failed; a cancel or a signal leaves both
// error and drag untouched.
bool X11Picker::Pick(PickedDrag& drag, std::string& error) {
    CrossCursor cursor(m_display);
    InputGrab grab(m_display);
    if (!grab.Take(m_root, cursor.get(), error)) {
        return false;
    }
    // Made only once the grab is held, so a refused pick shows no outline.
    X11Outline outline(m_display, m_root);
    DragState state;

    // The target is looked up once, at the press, so the drag belongs to that window even when it
    // ends over another.
    const auto press = [&](int x, int y, Window rootChild) {
        state.pressed = true;
        state.pressX = x;
        state.pressY = y;
        state.target = m_findTarget(rootChild);
        outline.Place(x, y, 0, 0);
    };
    // The smaller coordinate and the absolute distance let the drag go in any direction: pressed
    // at (300, 200) with the pointer at (250, 260), the outline is placed at (250, 200), 50 by 60.
    const auto follow = [&](int x, int y) {
        if (state.pressed) {
            outline.Place(std::min(x, state.pressX), std::min(y, state.pressY),
                          std::abs(x - state.pressX), std::abs(y - state.pressY));
        }
    };
    // Both ends are measured from the target's corner: with a corner at (100, 50), a press at
    // (300, 200) becomes (200, 150). An end left of or above the corner comes out negative.
    const auto release = [&](int x, int y) {
        drag.window = state.target.window;
        drag.pressX = state.pressX - state.target.originX;
        drag.pressY = state.pressY - state.target.originY;
        drag.releaseX = x - state.target.originX;
        drag.releaseY = y - state.target.originY;
        return true;
    };
    // The pointer now, for the keyboard's press and release.
    const auto pointer = [&](int& x, int& y, Window& child) {
        Window root = None;
        int winX = 0, winY = 0;
        unsigned int mask = 0;
        // child is the root's child under the pointer, the same kind of window a button event
        // gives in subwindow.
        XQueryPointer(m_display, m_root, &root, &child, &x, &y, &winX, &winY, &mask);
    };

    XEvent event{};
    while (WaitForEvent(m_display)) {
        XNextEvent(m_display, &event);
        switch (event.type) {
        case ButtonPress:
            if (event.xbutton.button == Button3) {
                return false;
            }
            // A second press, for example a click after Enter began the drag, keeps the first
            // corner; its button release then ends the drag.
            if (event.xbutton.button == Button1 && !state.pressed) {
                press(event.xbutton.x_root, event.xbutton.y_root, event.xbutton.subwindow);
            }
            break;
        case ButtonRelease:
            // A release with no press before it, from a button already down when the pick began,
            // is ignored.
            if (event.xbutton.button == Button1 && state.pressed) {
                return release(event.xbutton.x_root, event.xbutton.y_root);
            }
            break;
        case MotionNotify:
            // Only the latest place matters.
            while (XCheckTypedEvent(m_display, MotionNotify, &event)) {
            }
            // Holds the last motion taken from the queue. Skipping the others cannot change the
            // result, since press and release use coordinates of their own.
            follow(event.xmotion.x_root, event.xmotion.y_root);
            break;
        case KeyPress: {
            // Index 0 is the key's unshifted symbol, so Shift or Caps Lock makes no difference.
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            const int dx = key == XK_Left ? -1 : key == XK_Right ? 1 : 0;
            const int dy = key == XK_Up ? -1 : key == XK_Down ? 1 : 0;
            if (key == XK_Escape) {
                return false;
            }
            if (dx != 0 || dy != 0) {
                // The motion this makes moves the outline.
                XWarpPointer(m_display, None, None, 0, 0, 0, 0, dx, dy);
            } else if (key == XK_Return || key == XK_KP_Enter) {
                int x = 0, y = 0;
                Window child = None;
                pointer(x, y, child);
                if (!state.pressed) {
                    press(x, y, child);
                } else {
                    return release(x, y);
                }
            }
            break;
        }
        default:
            // The keyboard grab's KeyRelease events end up here as well.
            m_passOn(event);
            break;
        }
    }
    // Reached only when a signal interrupted the wait.
    return false;
}
