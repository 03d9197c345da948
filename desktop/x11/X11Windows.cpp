/*
 * Carries out window requests over a single X connection: finding, listing and activating windows,
 * sending keys, grabbing pixels and watching for changes. Open must succeed first; it builds the
 * connection state and stores it only when complete. At most one watch exists at a time, and it
 * lets titles and frame positions be answered from events instead of new requests. Queued events
 * are read by ReadEvents and sorted by Dispatch, which feeds the grabber, the pixmap and the
 * watch; Pump then reports a change to the caller.
 */
#include "desktop/x11/X11Windows.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "base/Keys.h"
#include "base/x11/X11Property.h"
#include "desktop/Desktop.h"
#include "desktop/x11/X11ErrorTrap.h"
#include "desktop/x11/X11FramePixmap.h"
#include "desktop/x11/X11KeyMap.h"
#include "desktop/x11/X11Outline.h"
#include "desktop/x11/X11Picker.h"
#include "desktop/x11/X11ScreenGrabber.h"
#include "desktop/x11/X11TargetWatch.h"
#include "desktop/x11/X11TitleText.h"
#include "desktop/x11/X11WindowTree.h"

namespace {
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// Holds the server for the few requests between checking the focus and delivering a key, so
// that no other client can move the focus in between.
class ServerGrab {
public:
    explicit ServerGrab(Display* display) : m_display(display) { XGrabServer(display); }
    ~ServerGrab() {
        // The ungrab only sits in Xlib's output buffer until it is flushed; without the flush
        // other clients would stay frozen until our next request went out.
        XUngrabServer(m_display);
        XFlush(m_display);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    Display* m_display;
};

// X ids are 29 bits; anything larger names no window.
bool ValidId(WindowId window) {
    return window != kNoWindow && window <= 0x1FFFFFFF;
}
} // namespace

// All that lives and dies with one open display. Open fills it, and replacing or resetting it
// closes the display, so nothing taken from it may be kept across another Open.
struct X11Windows::Connection {
    std::unique_ptr<Display, DisplayCloser> display;
    Window root = None;
    bool xtest = false;
    Atom netSupported = None;
    Atom netSupportingWmCheck = None;
    Atom netActiveWindow = None;
    Atom netWmName = None;
    Atom utf8String = None;
    Atom wmState = None;
    Atom netClientListStacking = None;
    Atom netWmWindowType = None;
    Atom netWmWindowTypeDesktop = None;
    Atom netWmWindowTypeDock = None;
    // The DAMAGE extension's first event number; -1 when the server has none.
    int damageEventBase = -1;
    // Declared after the display, so they are torn down while the display is still open.
    std::unique_ptr<X11ScreenGrabber> grabber;
    // The grabbed window's own pixels; its client is the window last grabbed.
    std::unique_ptr<X11FramePixmap> pixmap;
    WindowId pixmapClient = kNoWindow;
    // Why the last grab read the screen instead; empty when it read the window's own pixels.
    std::string screenGrabReason;
    // The window last grabbed or watched, followed through events; whom to tell of its changes
    // while a watch lasts.
    std::unique_ptr<X11TargetWatch> watch;
    // Set by Watch and cleared by Unwatch. A watch started by Tracked for titles and positions
    // alone has no callback.
    WindowChanged watchChanged;
    // Keysyms that no key types, on keycodes of their own until the run ends.
    std::unique_ptr<SpareKeyBindings> spareKeys;

    bool WindowManagerKeepsActiveWindow();
    // A panel, dock or desktop: never what the user means by a window.
    bool IsDeskFurniture(Window client);
    // The client and outer origin of the root's child under a press; kNoWindow for none.
    X11Picker::Target TargetAt(Window rootChild);
};

// A window may list several types, and one match is enough. A window that lists none is not
// furniture.
bool X11Windows::Connection::IsDeskFurniture(Window client) {
    const auto types = ReadLongsProperty(display.get(), client, netWmWindowType, XA_ATOM, 16);
    return std::any_of(types.begin(), types.end(), [&](unsigned long type) {
        return type == netWmWindowTypeDesktop || type == netWmWindowTypeDock;
    });
}

X11Picker::Target X11Windows::Connection::TargetAt(Window rootChild) {
    if (rootChild == None) {
        return {};
    }
    Display* d = display.get();
    X11ErrorTrap trap(d);
    XWindowAttributes attributes{};
    // Override-redirect windows, such as menus and tooltips, bypass the window manager and are no
    // targets. A window that closed since the press fails the request and ends here too.
    if (XGetWindowAttributes(d, rootChild, &attributes) == 0 || attributes.override_redirect) {
        return {};
    }
    const Window client = ClientWindowOf(d, rootChild, wmState);
    X11Picker::Target target;
    if (client == None || IsDeskFurniture(client) ||
        !OuterOrigin(d, client, target.originX, target.originY) || trap.Failed()) {
        return {};
    }
    target.window = client;
    return target;
}

// A window manager that has gone leaves _NET_SUPPORTED behind; its check window tells.
bool X11Windows::Connection::WindowManagerKeepsActiveWindow() {
    Display* d = display.get();
    X11ErrorTrap trap(d);
    const auto check = ReadLongsProperty(d, root, netSupportingWmCheck, XA_WINDOW, 1);
    if (check.empty()) {
        return false;
    }
    // A live window manager's check window carries the same property and names itself. If the root
    // says 0x400001, that window must say 0x400001 as well; a stale id either fails to read or
    // gives something else.
    const auto self = ReadLongsProperty(d, check[0], netSupportingWmCheck, XA_WINDOW, 1);
    if (trap.Failed() || self.empty() || self[0] != check[0]) {
        return false;
    }
    const auto supported = ReadLongsProperty(d, root, netSupported, XA_ATOM, 4096);
    return !trap.Failed() &&
           std::find(supported.begin(), supported.end(), netActiveWindow) != supported.end();
}

X11Windows::X11Windows() = default;
X11Windows::~X11Windows() = default;

bool X11Windows::Open(const char* displayName, std::string& error) {
    // The old connection goes first, so a failed Open leaves none rather than the previous one.
    m_connection.reset();
    auto connection = std::make_unique<Connection>();
    connection->display.reset(XOpenDisplay(displayName));
    Display* d = connection->display.get();
    if (d == nullptr) {
        // With no name given, XDisplayName yields the one Xlib would use by default, so the
        // message shows what was really tried.
        const char* name = displayName != nullptr ? displayName : XDisplayName(nullptr);
        error = std::string("cannot open the X display \"") + (name != nullptr ? name : "") + "\"";
        return false;
    }
    connection->root = DefaultRootWindow(d);
    int event = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    connection->xtest = XTestQueryExtension(d, &event, &errorBase, &major, &minor) != 0;
    // This call overwrites the event number left by the XTest query, so what is stored below is
    // DAMAGE's own base. The version exchange has to come before any other DAMAGE request.
    if (XDamageQueryExtension(d, &event, &errorBase) &&
        XDamageQueryVersion(d, &major, &minor) != 0) {
        connection->damageEventBase = event;
    }

    // The order here is the order of the indices below: a name put in the middle shifts all the
    // assignments after it.
    const char* names[] = {"_NET_SUPPORTED",
                           "_NET_SUPPORTING_WM_CHECK",
                           "_NET_ACTIVE_WINDOW",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "WM_STATE",
                           "_NET_CLIENT_LIST_STACKING",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DESKTOP",
                           "_NET_WM_WINDOW_TYPE_DOCK"};
    Atom atoms[std::size(names)] = {};
    // False creates atoms that do not exist yet, so the ids stay usable even if a window manager
    // that uses them starts later.
    if (!XInternAtoms(d, const_cast<char**>(names), std::size(names), False, atoms)) {
        error = "the X server did not name the window properties";
        return false;
    }
    connection->netSupported = atoms[0];
    connection->netSupportingWmCheck = atoms[1];
    connection->netActiveWindow = atoms[2];
    connection->netWmName = atoms[3];
    connection->utf8String = atoms[4];
    connection->wmState = atoms[5];
    connection->netClientListStacking = atoms[6];
    connection->netWmWindowType = atoms[7];
    connection->netWmWindowTypeDesktop = atoms[8];
    connection->netWmWindowTypeDock = atoms[9];
    connection->grabber = std::make_unique<X11ScreenGrabber>(d);
    connection->spareKeys = std::make_unique<SpareKeyBindings>(d);
    connection->pixmap = std::make_unique<X11FramePixmap>(d);
    m_connection = std::move(connection);
    return true;
}

// Asks the window manager when it keeps _NET_ACTIVE_WINDOW and falls back to the input focus
// otherwise. Either answer then goes through ClientWindowOf, since the focus is often on a child
// window.
WindowId X11Windows::GetForegroundWindow() {
    if (!m_connection) {
        return kNoWindow;
    }
    Display* d = m_connection->display.get();
    Window active = None;
    if (m_connection->WindowManagerKeepsActiveWindow()) {
        X11ErrorTrap trap(d);
        const auto value =
            ReadLongsProperty(d, m_connection->root, m_connection->netActiveWindow, XA_WINDOW, 1);
        if (!value.empty() && !trap.Failed()) {
            active = value[0];
        }
    } else {
        int revert = 0;
        XGetInputFocus(d, &active, &revert);
        // PointerRoot is a focus mode, not a window id, and must not reach the tree walk.
        if (active == PointerRoot) {
            active = None;
        }
    }
    // Focus on the root means no application window has it.
    if (active == None || active == m_connection->root) {
        return kNoWindow;
    }
    X11ErrorTrap trap(d);
    const Window client = ClientWindowOf(d, active, m_connection->wmState);
    if (trap.Failed() || client == None) {
        return kNoWindow;
    }
    return client;
}

std::string X11Windows::GetWindowText(WindowId window) {
    if (!m_connection || !ValidId(window)) {
        return {};
    }
    // Passing false keeps a title query from starting a watch: ListWindows asks for every window
    // and would otherwise replace the current watch each time. Tracked also reads waiting events
    // first, so a title changed meanwhile is no longer known.
    X11TargetWatch* tracked = Tracked(window, false);
    if (tracked != nullptr && tracked->KnownTitle() != nullptr) {
        return *tracked->KnownTitle();
    }
    Display* d = m_connection->display.get();
    X11ErrorTrap trap(d);
    auto title = ReadBytesProperty(d, window, m_connection->netWmName, m_connection->utf8String);
    if (!title) {
        Atom type = None;
        // Older programs set only WM_NAME, in a type of their choice; the type read here decides
        // the conversion.
        title = ReadBytesProperty(d, window, XA_WM_NAME, AnyPropertyType, &type);
        if (title) {
            title = TitleToUtf8(d, *title, type);
        }
    }
    if (trap.Failed() || !title) {
        return {};
    }
    // Only a successful read is remembered, so a failure is tried again. If the title changes
    // during the read, its PropertyNotify is still to come and drops the remembered text.
    if (tracked != nullptr) {
        tracked->SetKnownTitle(*title);
    }
    return *title;
}

// The common entry check: a null return means that error is set, and a non-null one that
// m_connection exists and the id is in range. It does not ask the server whether the window is
// there.
Display* X11Windows::DisplayFor(WindowId window, std::string& error) const {
    if (!m_connection) {
        error = "not connected to an X display";
        return nullptr;
    }
    if (!ValidId(window)) {
        error = kTargetGoneError;
        return nullptr;
    }
    return m_connection->display.get();
}

// Finds a keycode for the chord, then delivers it in one of two ways: as real key input through
// XTest when the target has the focus, or else as an event sent straight to the window. XTest
// input goes wherever the focus is, hence the check and the server grab around it.
bool X11Windows::PostKey(WindowId window, const KeyChord& chord, std::string& error) {
    Display* d = DisplayFor(window, error);
    if (d == nullptr) {
        return false;
    }
    const KeySym symbol = chord.keysym;
    KeyStroke stroke = StrokeOf(d, symbol);
    if (stroke.code == 0) {
        // No key on the current map types this symbol, so it borrows a spare keycode, which stays
        // bound until ReleaseGrabs.
        stroke.code = m_connection->spareKeys->Bind(symbol, error);
        if (stroke.code == 0) {
            return false;
        }
    }
    // A keysym typed with Shift (G, plus) needs Shift held, as a user would hold it.
    const std::uint8_t modifiers = chord.modifiers | (stroke.shift ? kModShift : 0);
    std::vector<KeyCode> modifierKeys;
    unsigned state = 0;
    if (!ModifierKeysOf(d, modifiers, modifierKeys, state, error)) {
        return false;
    }
    const KeyCode code = stroke.code;
    const Window target = static_cast<Window>(window);
    // Taken only after the keycodes are settled, to keep the time other clients are stopped short.
    // It is declared before the traps, so it outlives them, and each return below releases it.
    ServerGrab hold(d);
    bool focused = false;
    {
        X11ErrorTrap trap(d);
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(d, target, &attributes) == 0 || trap.Failed()) {
            error = kTargetGoneError;
            return false;
        }
        Window focus = None;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        // Toolkits often put the focus on a child, so any window inside the target counts as
        // focused.
        focused = focus != None && focus != PointerRoot && IsSameOrInside(d, focus, target) &&
                  !trap.Failed();
    }
    X11ErrorTrap trap(d);
    if (focused && m_connection->xtest) {
        // Modifiers the user holds would turn Page Down into Shift+Page Down and the like: they
        // are let go around the key and pressed again afterwards, as xdotool's
        // --clearmodifiers does.
        // The chord's own modifiers go down after them and up in reverse order.
        const std::vector<KeyCode> held = HeldModifierKeys(d);
        // With Shift held by the user and a chord of Ctrl+C, the server sees Shift up, Ctrl down,
        // C down, C up, Ctrl up, Shift down.
        for (const KeyCode modifier : held) {
            XTestFakeKeyEvent(d, modifier, False, CurrentTime);
        }
        for (const KeyCode modifier : modifierKeys) {
            XTestFakeKeyEvent(d, modifier, True, CurrentTime);
        }
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it) {
            XTestFakeKeyEvent(d, *it, False, CurrentTime);
        }
        for (const KeyCode modifier : held) {
            XTestFakeKeyEvent(d, modifier, True, CurrentTime);
        }
    } else {
        // Events made this way are flagged as sent, and some programs ignore them. A true result
        // therefore means that the server accepted the key, not that the target acted on it.
        XKeyEvent event{};
        event.display = d;
        event.window = target;
        event.root = m_connection->root;
        event.subwindow = None;
        event.time = CurrentTime;
        event.x = 1;
        event.y = 1;
        event.x_root = 1;
        event.y_root = 1;
        // The group the key was found in: the target reads a key in the group its state says.
        event.state = XkbBuildCoreState(state, stroke.group);
        event.keycode = code;
        event.same_screen = True;
        // No propagation: the key reaches the target window or nothing.
        for (const int type : {KeyPress, KeyRelease}) {
            event.type = type;
            const long mask = type == KeyPress ? KeyPressMask : KeyReleaseMask;
            // Zero means only that the event could not be put into wire form. A window that does
            // not exist shows up later, as an error in the trap.
            if (XSendEvent(d, target, False, mask, reinterpret_cast<XEvent*>(&event)) == 0) {
                error = "the X server could not send the key";
                return false;
            }
        }
    }
    if (trap.Failed()) {
        // A window closed while its key was on the way is gone, not a refusal.
        X11ErrorTrap check(d);
        XWindowAttributes attributes{};
        const bool exists = XGetWindowAttributes(d, target, &attributes) != 0 && !check.Failed();
        error = exists ? "the X server refused the key" : kTargetGoneError;
        return false;
    }
    return true;
}

// The first call for a window normally starts a watch on it, and later calls take the frame from
// events without a round trip. While another window's pixels are being watched, Tracked gives null
// and the frame is looked up afresh each time.
bool X11Windows::PlaceOf(WindowId window, FramePlace& place, std::string& error) {
    place = FramePlace{};
    Display* d = DisplayFor(window, error);
    if (d == nullptr) {
        return false;
    }
    if (const X11TargetWatch* tracked = Tracked(window, true)) {
        place.frame = tracked->Frame();
        place.x = tracked->OriginX();
        place.y = tracked->OriginY();
        place.outerWidth = tracked->OuterWidth();
        place.outerHeight = tracked->OuterHeight();
        return true;
    }
    X11ErrorTrap trap(d);
    if (!FindFrame(d, static_cast<Window>(window), place) || trap.Failed()) {
        error = kTargetGoneError;
        return false;
    }
    return true;
}

// Needs an open connection; both callers here have been through PlaceOf first. One pixmap serves
// one client at a time, so a different window releases the old one. Null sends the caller to the
// screen instead.
const X11GrabSource* X11Windows::OwnPixels(WindowId window, const FramePlace& place,
                                           std::string& why) {
    Connection& c = *m_connection;
    if (c.pixmapClient != window) {
        c.pixmap->Release();
        c.pixmapClient = window;
    }
    return c.pixmap->Source(place.frame, place.outerWidth, place.outerHeight, why);
}

// Does the setup ahead of the first grab. Failures are dropped because the grab goes through the
// same steps and reports them itself.
void X11Windows::PrepareGrabs(WindowId window) {
    FramePlace place;
    std::string ignored;
    if (PlaceOf(window, place, ignored)) {
        OwnPixels(window, place, ignored);
        // Sends the buffered requests now instead of leaving them until the next call that talks
        // to the server.
        XFlush(m_connection->display.get());
    }
}

bool X11Windows::GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                                  std::string& error) {
    frame = ScreenBitmap{};
    FramePlace place;
    if (!PlaceOf(window, place, error)) {
        return false;
    }
    Connection& c = *m_connection;
    // The frame's own pixels, whatever covers them; the screen where the server cannot give
    // them (no Composite, or the window is not shown).
    std::string why;
    if (const X11GrabSource* source = OwnPixels(window, place, why)) {
        if (c.grabber->Grab(*source, x, y, w, h, frame, error)) {
            c.screenGrabReason.clear();
            return true;
        }
        // The failed read becomes the reason for using the screen, and the pixmap is given up.
        // Since error has been written by then, callers must go by the return value.
        why = error;
        c.pixmap->Release();
    }
    c.screenGrabReason = why;
    // The rectangle counts from the frame's outer corner, while the screen grab wants root
    // coordinates: x 10, y 20 in a frame at 300, 200 becomes 310, 220. The sum is made in long so
    // that large offsets do not overflow int where long is wider.
    return c.grabber->Grab(static_cast<long>(place.x) + x, static_cast<long>(place.y) + y, w, h,
                           frame, error);
}

// Spare keycodes are freed whichever window is named, the pixmap only if it belongs to that
// window. Dispatch calls this too when a followed target closes, so a second call must do no harm.
void X11Windows::ReleaseGrabs(WindowId window) {
    if (!m_connection) {
        return;
    }
    // The run has ended: no key of its needs a spare keycode any more.
    m_connection->spareKeys->ReleaseAll();
    if (m_connection->pixmapClient == window) {
        m_connection->pixmap->Release();
        m_connection->pixmapClient = kNoWindow;
    }
}

std::string X11Windows::ScreenGrabReason() const {
    return m_connection ? m_connection->screenGrabReason : std::string();
}

// The picker works on this same connection, so it is given Dispatch for passing events on; an
// event it took and dropped would be lost to the watch and the pixmap.
bool X11Windows::PickDrag(PickedDrag& drag, std::string& error) {
    if (!m_connection) {
        error = "not connected to an X display";
        return false;
    }
    Connection& connection = *m_connection;
    X11Picker picker(
        connection.display.get(), connection.root,
        [&connection](Window rootChild) { return connection.TargetAt(rootChild); },
        [this](const XEvent& event) { Dispatch(event); });
    return picker.Pick(drag, error);
}

std::unique_ptr<IOutline> X11Windows::ShowOutline(WindowId window, int x, int y, int w, int h) {
    std::string error;
    Display* d = DisplayFor(window, error);
    if (d == nullptr) {
        return nullptr;
    }
    // Looks the origin up directly rather than through PlaceOf, so showing an outline does not
    // start or replace a watch.
    int originX = 0;
    int originY = 0;
    {
        X11ErrorTrap trap(d);
        if (!OuterOrigin(d, static_cast<Window>(window), originX, originY) || trap.Failed()) {
            return nullptr;
        }
    }
    auto outline = std::make_unique<X11Outline>(d, m_connection->root);
    if (!outline->Place(static_cast<long>(originX) + x, static_cast<long>(originY) + y, w, h)) {
        return nullptr;
    }
    return outline;
}

// The viewable client windows of other applications, topmost first.
std::vector<Window> X11Windows::ForeignWindows(const std::function<bool(WindowId)>& isOwn,
                                               std::size_t most) {
    std::vector<Window> found;
    if (!m_connection) {
        return found;
    }
    Display* d = m_connection->display.get();
    X11ErrorTrap trap(d);
    // Bottom first in both lists.
    std::vector<unsigned long> stacking = ReadLongsProperty(
        d, m_connection->root, m_connection->netClientListStacking, XA_WINDOW, 65536);
    // A stacking list can outlive the window manager that wrote it, so it counts only while one is
    // running.
    const bool managed = !stacking.empty() && m_connection->WindowManagerKeepsActiveWindow();
    if (!managed) {
        stacking.clear();
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, m_connection->root, &root, &parent, &children, &count) != 0) {
            // Frees Xlib's array at the end of this block, after the ids have been copied out.
            const XFreePtr<Window> owned(children);
            stacking.assign(children, children + count);
        }
    }
    // Both lists run from bottom to top, so they are read backwards: A, B, C gives C first. The
    // limit is checked before each window, so a caller that wants one window stops at the first
    // match.
    for (auto it = stacking.rbegin(); it != stacking.rend() && found.size() < most; ++it) {
        XWindowAttributes attributes{};
        // Windows that are minimised or on a hidden desktop are normally unmapped and drop out
        // here, as does one that closed after the list was read.
        if (XGetWindowAttributes(d, *it, &attributes) == 0 || attributes.map_state != IsViewable ||
            attributes.override_redirect) {
            continue;
        }
        // The window manager's list already holds clients; the root's children may be frames,
        // whose client has to be found.
        const Window client = managed ? *it : ClientWindowOf(d, *it, m_connection->wmState);
        if (client != None && !isOwn(client) && !m_connection->IsDeskFurniture(client)) {
            found.push_back(client);
        }
    }
    return found;
}

WindowId X11Windows::GetLastForeignWindow(const std::function<bool(WindowId)>& isOwn) {
    const std::vector<Window> found = ForeignWindows(isOwn, 1);
    return found.empty() ? kNoWindow : found.front();
}

std::vector<ListedWindow> X11Windows::ListWindows(const std::function<bool(WindowId)>& isOwn) {
    std::vector<ListedWindow> listed;
    for (const Window client : ForeignWindows(isOwn, SIZE_MAX)) {
        FramePlace place;
        X11ErrorTrap trap(m_connection->display.get());
        if (!FindFrame(m_connection->display.get(), client, place) || trap.Failed()) {
            continue; // gone meanwhile
        }
        ListedWindow window;
        window.id = client;
        // Left, top, right, bottom, with the far edges just outside the frame: x 100 and an outer
        // width of 804 give a right edge of 904.
        window.frame = {place.x, place.y, place.x + place.outerWidth, place.y + place.outerHeight};
        window.title = GetWindowText(client);
        listed.push_back(std::move(window));
    }
    return listed;
}

// A window manager is asked, as a pager asks (source 2), since it may refuse an application;
// without one the window is raised and given the focus directly.
bool X11Windows::ActivateWindow(WindowId window, std::string& error) {
    Display* d = DisplayFor(window, error);
    if (d == nullptr) {
        return false;
    }
    X11ErrorTrap trap(d);
    FramePlace place;
    if (!FindFrame(d, static_cast<Window>(window), place) || trap.Failed()) {
        error = kTargetGoneError;
        return false;
    }
    if (m_connection->WindowManagerKeepsActiveWindow()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(window);
        event.xclient.message_type = m_connection->netActiveWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        // The message names the window but goes to the root, where the window manager listens with
        // these masks. Success means the request was sent; the window manager may still decline
        // it.
        XSendEvent(d, m_connection->root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        // Stacking order holds among siblings, so the frame is raised, not the client inside it.
        // The focus goes to the client, which is the one that reads keys.
        XRaiseWindow(d, place.frame != None ? place.frame : static_cast<Window>(window));
        XSetInputFocus(d, static_cast<Window>(window), RevertToParent, CurrentTime);
    }
    // Neither path waits for a reply, so the round trip brings in any error before the trap is
    // asked.
    XSync(d, False);
    if (trap.Failed()) {
        error = kTargetGoneError;
        return false;
    }
    return true;
}

bool X11Windows::UsesSharedMemory() const {
    return m_connection && m_connection->grabber->UsesShm();
}

// Gives the watch on this window if there is one, brought up to date with the waiting events.
// Otherwise, with start set, it replaces a plain watch on another window, but never one that
// watches pixels, since a caller is waiting on that. Null means that the caller must ask the
// server itself. The pointer holds only until the watch is next replaced or reset.
X11TargetWatch* X11Windows::Tracked(WindowId window, bool start) {
    auto& tracked = m_connection->watch;
    if (tracked && tracked->Client() == window) {
        ReadEvents();
        // Reading the events may have shown that the window closed; the watch then stays in place
        // but is no longer valid.
        return tracked->Valid() ? tracked.get() : nullptr;
    }
    if (!start || (tracked && tracked->WatchesPixels())) {
        return nullptr;
    }
    // An event base of -1 leaves pixels unwatched, so no Damage object is made and the area is not
    // used.
    tracked =
        std::make_unique<X11TargetWatch>(m_connection->display.get(), static_cast<Window>(window),
                                         m_connection->netWmName, -1, WatchArea{});
    if (!tracked->Valid()) {
        tracked.reset();
        return nullptr;
    }
    return tracked.get();
}

bool X11Windows::Watch(WindowId window, const WatchArea& area, WindowChanged changed) {
    if (m_connection && m_connection->watch) {
        // The old watch must be gone before the new one is made. Both select events on the client,
        // and for the same window the old destructor would clear the mask the new one had just
        // set. Unwatch deals with a pixel watch, the reset after it with a plain one.
        Unwatch(m_connection->watch->Client());
        m_connection->watch.reset();
    }
    // A false return from here on leaves no watch at all, not the earlier one.
    if (!m_connection || m_connection->damageEventBase < 0 || !ValidId(window)) {
        return false;
    }
    auto watch = std::make_unique<X11TargetWatch>(
        m_connection->display.get(), static_cast<Window>(window), m_connection->netWmName,
        m_connection->damageEventBase, area);
    if (!watch->Valid()) {
        return false;
    }
    m_connection->watch = std::move(watch);
    m_connection->watchChanged = std::move(changed);
    return true;
}

// Ends a pixel watch on this very window and nothing else: a plain watch started by Tracked stays,
// and a late call for a window already replaced has no effect.
void X11Windows::Unwatch(WindowId window) {
    if (!m_connection || !m_connection->watch || m_connection->watch->Client() != window ||
        !m_connection->watch->WatchesPixels()) {
        return;
    }
    m_connection->watch.reset();
    m_connection->watchChanged = nullptr;
    // What the server sent for it before it heard of the end is of no use to anyone.
    ReadEvents();
}

// Only the rectangle changes. A change already noted under the old area is still reported by the
// next Pump or FlushWatch.
void X11Windows::SetWatchArea(const WatchArea& area) {
    if (m_connection && m_connection->watch) {
        m_connection->watch->SetArea(area);
    }
}

void X11Windows::ReadEvents() {
    Display* d = m_connection->display.get();
    // Takes in what has already arrived without blocking or flushing our own output. As the count
    // is above zero, XNextEvent returns at once.
    while (XEventsQueued(d, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        Dispatch(event);
    }
}

void X11Windows::Dispatch(const XEvent& event) {
    // The root's own ConfigureNotify means that the screen was resized, which concerns the grabber
    // alone.
    if (event.type == ConfigureNotify && event.xconfigure.window == m_connection->root) {
        m_connection->grabber->SetScreenSize(event.xconfigure.width, event.xconfigure.height);
    } else {
        m_connection->pixmap->Handle(event);
        // Handle has to run first, as it is what makes the watch invalid. ReleaseGrabs then sets
        // pixmapClient to kNoWindow, so later events do not release again.
        if (m_connection->watch && m_connection->watch->Handle(event) &&
            !m_connection->watch->Valid() &&
            m_connection->watch->Client() == m_connection->pixmapClient) {
            // The target has closed.
            ReleaseGrabs(m_connection->pixmapClient);
        }
    }
}

void X11Windows::Pump() {
    if (!m_connection) {
        return;
    }
    ReadEvents();
    // However many events came in, there is one report. TakeChanged clears the mark before the
    // callback runs, so a change noted during the callback is kept for the next Pump.
    if (m_connection->watch && m_connection->watch->TakeChanged() && m_connection->watchChanged) {
        // The report may end the watch: it runs on a copy.
        const WindowChanged changed = m_connection->watchChanged;
        changed();
    }
}

// The round trip makes sure that events for everything the server has handled so far are in the
// queue before they are read. The answer uses up the mark without calling watchChanged, so Pump
// will not report the same change again.
bool X11Windows::FlushWatch() {
    if (!m_connection) {
        return false;
    }
    XSync(m_connection->display.get(), False);
    ReadEvents();
    return m_connection->watch && m_connection->watch->TakeChanged();
}

// For waiting in a poll loop. Xlib may already have moved events into its own queue while it
// waited for a reply, and those no longer make the descriptor readable, so Pump should run before
// each wait.
int X11Windows::ConnectionFd() const {
    return m_connection ? ConnectionNumber(m_connection->display.get()) : -1;
}
