// The desktop face of the system: the windows of other applications (foreground, title, outer
// frame, grab, keys, watch, pick, show). The program's logic talks only to this interface;
// desktop/x11, desktop/sway, desktop/win32 and desktop/sim implement it. Our own windows are the
// UI face's (ui/Ui.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "desktop/ScreenBitmap.h"
#include "desktop/WindowWatch.h"

// The largest rectangle a backend is asked to grab: X coordinates are 16-bit, and the pixel cap
// keeps a frame's buffers within 1 GiB. GrabWindowRegion checks a rectangle against these once,
// before any backend sees it.
constexpr int kMaxGrabSide = 32767;
constexpr std::int64_t kMaxGrabPixels = std::int64_t{1} << 28;

// What every backend says when the target window has gone, in the same words on each system.
constexpr char kTargetGoneError[] =
    "the target window has been closed: press Start! and click onto the window to capture";

// What the user dragged during a pick: the window under the press, and the points where the
// button went down and up, in pixels from that window's outer top-left corner (frame included,
// as GrabWindowPixels counts). The window is kNoWindow when the press was on no window.
struct PickedDrag {
    WindowId window = kNoWindow;
    int pressX = 0;
    int pressY = 0;
    int releaseX = 0;
    int releaseY = 0;
};

// A window a run could take, as the desktop lists it: its id, its outer frame (title bar and
// border included) in screen pixels, and its title.
struct ListedWindow {
    WindowId id = kNoWindow;
    Rect frame;
    std::string title;
};

// A rectangle outlined on screen; the outline goes when the object goes.
class IOutline {
public:
    virtual ~IOutline() = default;
};

// How a desktop has the UI's event loop read one of its connections: `pump` runs whenever fd may
// be read and before each wait, while the result lives. The entry point gives the UI's.
using EventPump = std::function<std::shared_ptr<void>(int fd, std::function<void()> pump)>;

// Other applications' windows. A desktop leaves our own windows to the UI face (FLTK under
// XWayland on sway); the entry point pairs the two.
class IDesktop {
public:
    virtual ~IDesktop() = default;

    // Windows of other applications.
    // The window the user activated last; kNoWindow when there is none.
    virtual WindowId GetForegroundWindow() = 0;
    // The whole title in UTF-8, converted from what the system holds; empty for a window that
    // no longer exists.
    virtual std::string GetWindowText(WindowId window) = 0;
    // Delivers one chord to the window alone: its modifiers pressed, the key pressed and
    // released, the modifiers released, and nothing of what the user holds. False with a reason
    // when it could not be sent: the window is gone, the keyboard has no such key, the system
    // refused it. Whether the window then acts on it is not awaited.
    virtual bool PostKey(WindowId window, const KeyChord& chord, std::string& error) = 0;
    // Delivers the chords in order, each as PostKey does, so that the window reads them in that
    // order. False with the reason, and in `failed` the place of the chord that could not be
    // sent (the ones before it were).
    virtual bool PostKeys(WindowId window, const KeySequence& keys, std::size_t& failed,
                          std::string& error) {
        for (failed = 0; failed < keys.size(); ++failed) {
            if (!PostKey(window, keys[failed], error)) {
                return false;
            }
        }
        return true;
    }
    // Whether this system could ever send the chord; false with the reason when it could not
    // (Windows knows no virtual key for most keysyms). Settings that name such a key are
    // refused when read.
    virtual bool CanSendKey(const KeyChord& chord, std::string& error) {
        (void)chord;
        (void)error;
        return true;
    }
    // The pixels of w x h at (x, y) from the window's outer top-left corner (frame included), in
    // the display's pixel format: the window's own where the backend can read them (then
    // nothing stacked above it shows), else the screen's. The pixels stay valid until the next
    // grab.
    // w and h are at least 1 and within kMaxGrabSide and kMaxGrabPixels. False with the reason
    // in error when the window is gone (kTargetGoneError) or the grab failed.
    virtual bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                                  std::string& error) = 0;
    // Why the last grab came from the screen rather than from the window's own pixels; empty
    // when it did not (or the backend only ever reads the screen, as the system's window DC).
    virtual std::string ScreenGrabReason() { return {}; }
    // A run begins with the window: the backend may start keeping its pixels now, so that the
    // first grab finds them drawn.
    virtual void PrepareGrabs(WindowId window) { (void)window; }
    // The run is over with the window: whatever grabbing it and keying it hold is let go (spare
    // keycodes bound for keys the keyboard map lacks among them).
    virtual void ReleaseGrabs(WindowId window) { (void)window; }
    // Reports through `changed` every change of the window's title or of the area's pixels,
    // until the watch is destroyed. Null when the backend cannot learn of changes (the caller
    // then looks for itself) or the window is gone.
    virtual std::unique_ptr<IWindowWatch> WatchWindow(WindowId window, const WatchArea& area,
                                                      WindowChanged changed) {
        (void)window;
        (void)area;
        (void)changed;
        return nullptr;
    }

    // Picking and showing a rectangle.
    // Lets the user drag on the screen with a cross pointer, the dragged rectangle outlined
    // meanwhile; returns when the button is released. The arrow keys move the pointer by one
    // pixel and Enter presses or releases the button. False when the user cancelled (Escape, a
    // right click: error stays empty) or the pick could not begin (error says why). Every grab
    // it takes is released before it returns.
    virtual bool PickDrag(PickedDrag& drag, std::string& error) = 0;
    // Outlines w x h at (x, y) from the window's outer top-left corner, just outside the
    // rectangle so that its own pixels stay in view, above every window, until the result goes.
    // Null when the window is gone.
    virtual std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) = 0;
    // The window of another application that the user worked in last: the topmost one below
    // our own windows (panels, docks and the desktop left out); kNoWindow when there is none.
    virtual WindowId GetLastForeignWindow() = 0;
    // The windows of other applications a run could take, topmost first where the desktop
    // knows the stacking: our own windows and the desktop's furniture (panels, docks, the
    // desktop) left out. False with the reason when this desktop cannot list them.
    virtual bool ListWindows(std::vector<ListedWindow>& windows, std::string& error) {
        windows.clear();
        error = "this desktop cannot list its windows";
        return false;
    }
    // Raises the window and gives it the keyboard focus, so that the keys of a run reach it.
    // False with the reason when the window is gone or the desktop refused.
    virtual bool ActivateWindow(WindowId window, std::string& error) {
        (void)window;
        error = "this desktop cannot activate a window";
        return false;
    }
    // The window's id as the user reads and writes it: hexadecimal ("0x1a00007") where the
    // system shows ids so (X11, Win32), decimal where it does not (sway's node ids).
    virtual std::string WindowIdText(WindowId window);

    // Whether GetWindowText tells the titles of other programs' windows; where it does not, a
    // run ends by the picture stop rule and its log says the title is unknown.
    virtual bool KnowsTitles() { return true; }

    // Whether PickDrag and ShowOutline work on this desktop; the dialog offers them only then.
    virtual bool CanPickAndShow() { return true; }

    // Something the user must know before a run on this desktop (one that lets no program read
    // or key other windows, say); empty when there is nothing to say.
    virtual std::string DesktopNotice() { return {}; }

    // Whether the window is one of this program's own: a dialog (the main window, the
    // configuration dialog) or a message box. Told by the window's identity, never its title.
    virtual bool IsOwnWindow(WindowId window) = 0;
};

// Reads an id as WindowIdText writes it, decimal or with 0x in hexadecimal; false for anything
// else, and for 0.
bool ParseWindowId(const std::string& text, WindowId& window);

// The desktop in use. The executable's entry and the tests install one before anything else.
IDesktop& Desktop();
void SetDesktop(IDesktop* desktop);
