// Windows of other applications on an X server: the foreground window, titles, key delivery
// and grabs. Uses a display connection of its own; X errors never end the process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "desktop/Desktop.h"
#include "desktop/ScreenBitmap.h"
#include "desktop/WindowWatch.h"

struct _XDisplay; // Xlib's Display
struct FramePlace;
struct X11GrabSource;
union _XEvent; // Xlib's XEvent
class X11TargetWatch;

class X11Windows {
public:
    X11Windows();
    ~X11Windows();
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    // displayName null: $DISPLAY.
    bool Open(const char* displayName, std::string& error);

    // The client window (the one the application made, not a window manager's frame) that is
    // active: _NET_ACTIVE_WINDOW when a window manager keeps it, else the input focus.
    WindowId GetForegroundWindow();
    // _NET_WM_NAME, else WM_NAME converted to UTF-8 (X11TitleText); empty when the window is
    // gone.
    std::string GetWindowText(WindowId window);
    // Press and release: through XTEST when the window holds the input focus (real
    // applications ignore synthetic keys), with held modifiers let go around it; else as
    // synthetic events sent to the window alone. False with a reason when the window is gone,
    // the keyboard map has no such key, or the server refused it.
    bool PostKey(WindowId window, const KeyChord& chord, std::string& error);
    // Origin: the outer top-left corner of the window's frame. The first grab of a window
    // starts following its frame through events, so later grabs make no request to find it;
    // and from then on its title is read once per change. The pixels are the frame's own
    // (Composite): nothing stacked above it reaches the grab, its parts off the screen are
    // there, and parts outside the frame are black. Where the server cannot give them (no
    // Composite, the window is not shown) they come from the screen, as ScreenGrabReason says.
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error);
    // Starts following the window and has the server keep its pixels, so that the first grab
    // finds them drawn: the window draws itself again, in its own time, once they are kept.
    void PrepareGrabs(WindowId window);
    // Lets go of what grabbing the window holds (its pixmap, its frame's redirection) and of the
    // spare keycodes bound for the run's keys.
    void ReleaseGrabs(WindowId window);
    // Why the last grab came from the screen; empty when it came from the window's own pixels.
    std::string ScreenGrabReason() const;

    // IDesktop::PickDrag on this connection; the window is the client of the top-level under
    // the press, its origin the one GrabWindowPixels uses. Panels, docks, the desktop and
    // override-redirect windows (menus, tooltips) are no window.
    bool PickDrag(PickedDrag& drag, std::string& error);
    // IDesktop::ShowOutline: override-redirect bars on this connection.
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h);
    // IDesktop::GetLastForeignWindow: the topmost viewable client, in the window manager's
    // stacking order (_NET_CLIENT_LIST_STACKING) when it keeps one, else the root's, that is
    // neither ours (isOwn) nor a panel, dock or desktop.
    WindowId GetLastForeignWindow(const std::function<bool(WindowId)>& isOwn);
    // Every such window, topmost first, with its outer frame and title.
    std::vector<ListedWindow> ListWindows(const std::function<bool(WindowId)>& isOwn);
    // Raises the window and gives it the focus (through the window manager where one runs).
    bool ActivateWindow(WindowId window, std::string& error);

    // Whether grabs go through shared memory; false on a remote display or before Open.
    bool UsesSharedMemory() const;

    // Watching one window (IDesktop::WatchWindow). Watch starts it, in place of any earlier
    // one; false when the server has no DAMAGE extension or the window is gone. While it
    // lasts, grabs of the window take its frame's place from events instead of asking.
    bool Watch(WindowId window, const WatchArea& area, WindowChanged changed);
    // Ends the watch of the window, if it is the one watched.
    void Unwatch(WindowId window);
    void SetWatchArea(const WatchArea& area);
    // Takes in the events that have arrived, then reports a change, if any, to the watch's
    // caller. Only from the event loop: the report runs the caller's code.
    void Pump();
    // Waits until the server has sent every event of what it has done so far and takes them in.
    // True when they changed the watched title or area since the last report, which then
    // reports nothing of them.
    bool FlushWatch();
    // The connection's file descriptor, for the event loop to wait on; -1 before Open.
    int ConnectionFd() const;

private:
    struct Connection;
    // The connection, for a request on a window that may exist; null with a reason when there
    // is no connection or the id names no window.
    _XDisplay* DisplayFor(WindowId window, std::string& error) const;
    // Where the window's frame is, from events once it is followed; false when it is gone.
    std::vector<unsigned long> ForeignWindows(const std::function<bool(WindowId)>& isOwn,
                                              std::size_t most);
    bool PlaceOf(WindowId window, FramePlace& place, std::string& error);
    // The frame's own pixels, null with the reason where the server cannot give them.
    const X11GrabSource* OwnPixels(WindowId window, const FramePlace& place, std::string& why);
    // Takes in every event that has arrived, without waiting for any.
    void ReadEvents();
    // Takes in one event of the connection: every event read, by whichever reader, comes here.
    void Dispatch(const _XEvent& event);
    // What events have told of the window, its tracking started here unless `start` is false;
    // null when the window is gone, or another window's pixels are being watched.
    X11TargetWatch* Tracked(WindowId window, bool start);

    std::unique_ptr<Connection> m_connection;
};
