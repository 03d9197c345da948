/*
 * Runs a copied program on a private X server and plays the user against it over a separate Xlib
 * connection. DesktopUser finds windows by walking the window tree and reading properties, and
 * injects input through XTEST. AppSession prepares folder, executable, server and user in that
 * order, and Launch then starts the program and finds its main window by title and process id.
 * Waiting goes through WaitFor, which polls a condition and drains the connection's event queue so
 * that caption changes are recorded on the way. Setup failures are kept as text for Launch to
 * report, and teardown runs program, user, server.
 */
#include "AppSession.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The user's connection asks about windows that may be gone; the answer is then "nothing".
int IgnoreXError(Display*, XErrorEvent*) {
    // Xlib ignores this value. What matters is that the handler returns: the default one ends the
    // process, while here the failing call reports through its own result, which the helpers below
    // test.
    return 0;
}

// The bytes keep Xlib's in-memory layout, so format decides how they are read: 8 means plain
// characters, 32 means an array of long.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    std::string bytes;
};

// Gives nothing both when the request fails and when the window lacks the property, which Xlib
// reports as type None. The length of 65536 counts 32-bit units, so at most 262144 bytes are
// fetched.
std::optional<Property> ReadProperty(Display* display, Window window, Atom name) {
    Property property;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 65536, False, AnyPropertyType, &property.type,
                           &property.format, &property.count, &after, &data) != Success) {
        return std::nullopt;
    }
    // Owns Xlib's buffer from here on, so the early return and the normal one both free it.
    std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (property.type == None || data == nullptr) {
        return std::nullopt;
    }
    // Xlib hands out format 32 items as long, whatever the size of long. Where long has 8 bytes,
    // four such items fill 32 bytes; counting 4 bytes per item would cut the data in half.
    const std::size_t unit = property.format == 32 ? sizeof(long) : property.format / 8;
    property.bytes.assign(reinterpret_cast<const char*>(data), property.count * unit);
    return property;
}

// Xlib lists children from the bottom of the stack to the top, so callers that take the first
// match get the lowest one. A window that is gone has no children.
std::vector<Window> Children(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return {};
    }
    // Without children the pointer is null and the count 0, which makes an empty range.
    std::vector<Window> list(children, children + count);
    if (children != nullptr) {
        XFree(children);
    }
    return list;
}

// For the root window the result is 0, not nullopt; nullopt means the query itself failed.
std::optional<Window> Parent(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return std::nullopt;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return parent;
}

// Sends the buffered requests and waits until the server has processed them, though not until
// other clients have reacted. False keeps the queued events, which ClipboardText and PumpCaptions
// still want to read.
void Sync(Display* display) {
    XSync(display, False);
}

} // namespace

// ---------------------------------------------------------------------------------------------

DesktopUser::DesktopUser(const std::string& displayName) {
    m_display = XOpenDisplay(displayName.c_str());
    if (m_display == nullptr) {
        return;
    }
    // Xlib has one error handler for the whole process, so this one also covers other connections
    // the test opens.
    XSetErrorHandler(&IgnoreXError);
    int event = 0, error = 0, major = 0, minor = 0;
    // Without XTEST no input can be sent, so the connection is given up and the null pointer makes
    // Ok() false.
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

DesktopUser::~DesktopUser() {
    if (m_display != nullptr && m_clipboardWindow != 0) {
        XDestroyWindow(m_display, m_clipboardWindow);
    }
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
    }
}

// Depth-first search in which the first fitting window wins. Children of the root have depth 0 and
// the search descends while depth is below 3, so windows at depths 0 to 3 are examined. Below
// depth 0 a window must carry WM_STATE, which keeps a window manager's frames and a program's
// inner windows from matching by title.
Window
DesktopUser::FindWindowWhere(const std::function<bool(const std::string&)>& titleFits) const {
    const Atom wmState = XInternAtom(m_display, "WM_STATE", False);
    // Clients sit at most a few levels below the root (inside the window manager's frames).
    std::function<Window(Window, int)> search = [&](Window parent, int depth) -> Window {
        for (const Window child : Children(m_display, parent)) {
            // Without a window manager, top-level windows carry no WM_STATE.
            if ((depth == 0 || ReadProperty(m_display, child, wmState)) &&
                titleFits(Title(child))) {
                return child;
            }
            if (depth < 3) {
                if (const Window found = search(child, depth + 1)) {
                    return found;
                }
            }
        }
        return 0;
    };
    return search(DefaultRootWindow(m_display), 0);
}

Window DesktopUser::FindWindow(const std::string& title) const {
    return FindWindowWhere([&title](const std::string& shown) { return shown == title; });
}

Window DesktopUser::FindWindowTitledFrom(const std::string& prefix) const {
    return FindWindowWhere(
        [&prefix](const std::string& shown) { return shown.starts_with(prefix); });
}

// Looks at the root's direct children alone. Under a window manager that wraps clients in frames,
// the client lies deeper and is not found this way.
Window DesktopUser::FindWindowOf(long pid) const {
    for (const Window child : Children(m_display, DefaultRootWindow(m_display))) {
        if (BelongsTo(child, pid) && Viewable(child)) {
            return child;
        }
    }
    return 0;
}

bool DesktopUser::BelongsTo(Window window, long pid) const {
    const auto owner =
        ReadProperty(m_display, window, XInternAtom(m_display, "_NET_WM_PID", False));
    // The format and count checks come first because they guarantee that the bytes hold one whole
    // long before it is read.
    return owner && owner->format == 32 && owner->count == 1 &&
           *reinterpret_cast<const long*>(owner->bytes.data()) == pid;
}

// WM_NAME is asked only when _NET_WM_NAME is missing or not made of 8-bit items.
std::string DesktopUser::Title(Window window) const {
    if (const auto name =
            ReadProperty(m_display, window, XInternAtom(m_display, "_NET_WM_NAME", False));
        name && name->format == 8) {
        return name->bytes;
    }
    if (const auto name = ReadProperty(m_display, window, XA_WM_NAME); name && name->format == 8) {
        return name->bytes;
    }
    return {};
}

// IsViewable requires the ancestors to be mapped too, so a client inside an unmapped frame does
// not count.
bool DesktopUser::Viewable(Window window) const {
    XWindowAttributes attributes{};
    return window != 0 && XGetWindowAttributes(m_display, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

Window DesktopUser::FocusWindow() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // "No focus" is already 0 in X; PointerRoot is a separate constant and has to be mapped to 0.
    return focus == PointerRoot ? 0 : focus;
}

std::optional<DesktopUser::Geometry> DesktopUser::GeometryOf(Window window) const {
    XWindowAttributes attributes{};
    if (window == 0 || XGetWindowAttributes(m_display, window, &attributes) == 0) {
        return std::nullopt;
    }
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own corner is translated to root coordinates instead. With a borderless frame at (100, 50)
    // and the client at (4, 24) inside it, the result is (104, 74).
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y,
                               &child)) {
        return std::nullopt;
    }
    return Geometry{x, y, attributes.width, attributes.height};
}

// Climbs from parent to parent until the next one up is the root. Without a window manager the
// window is itself a root child, and the first round returns its own geometry. A window that
// vanishes on the way, or a chain of more than eight steps, gives nothing.
std::optional<DesktopUser::Geometry> DesktopUser::FrameGeometryOf(Window window) const {
    const Window root = DefaultRootWindow(m_display);
    Window current = window;
    for (int depth = 0; depth < 8; ++depth) {
        const auto parent = Parent(m_display, current);
        if (!parent) {
            return std::nullopt;
        }
        if (*parent == root || *parent == 0) {
            return GeometryOf(current);
        }
        current = *parent;
    }
    return std::nullopt;
}

std::optional<DesktopUser::Extents> DesktopUser::FrameExtentsOf(Window window) const {
    const auto property =
        ReadProperty(m_display, window, XInternAtom(m_display, "_NET_FRAME_EXTENTS", False));
    if (!property || property->type != XA_CARDINAL || property->format != 32 ||
        property->count != 4) {
        return std::nullopt;
    }
    // The checks above guarantee four longs in the bytes, exactly what the copy takes.
    long values[4] = {};
    std::memcpy(values, property->bytes.data(), sizeof values);
    return Extents{values[0], values[1], values[2], values[3]};
}

// Screen -1 means the one the pointer is on. The last argument of the XTEST calls is a delay in
// milliseconds, and CurrentTime is 0, so events are sent without delay.
void DesktopUser::MoveTo(int x, int y) {
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    Sync(m_display);
}

void DesktopUser::ClickAt(int x, int y) {
    MoveTo(x, y);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    HoldButton();
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    Sync(m_display);
}

// Held as long as a quick hand holds it. Under openbox, a press and a release that come at
// once reach FLTK in an order that hands the focus back to the widget that had it: keys typed
// next would land in the edit clicked before.
void DesktopUser::HoldButton() {
    Sync(m_display);
    std::this_thread::sleep_for(40ms);
}

// The presses come about 100 ms apart: 40 ms of holding in the first click and 60 ms of pause,
// plus the round trips.
void DesktopUser::DoubleClickAt(int x, int y) {
    ClickAt(x, y);
    std::this_thread::sleep_for(60ms);
    ClickAt(x, y);
}

void DesktopUser::Drag(int fromX, int fromY, int toX, int toY) {
    MoveTo(fromX, fromY);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    HoldButton();
    constexpr int kSteps = 10;
    for (int i = 1; i <= kSteps; ++i) {
        std::this_thread::sleep_for(15ms);
        // Multiplying before dividing keeps the integer steps even and makes the last one land
        // exactly on the target. From 0 to 25 the first step gives 25 * 1 / 10 = 2, the third 7
        // and the tenth 25.
        MoveTo(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
    }
    // The pointer rests at the target before the release, so the program has time to handle the
    // last motion while the button is still down.
    std::this_thread::sleep_for(30ms);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    Sync(m_display);
}

// The keysym only picks a key. Unlike Type, this adds no Shift by itself, so a shifted character
// needs its modifier passed in.
void DesktopUser::Key(const std::string& keysym, const std::string& modifier) {
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym.c_str()));
    const KeyCode held =
        modifier.empty() ? 0 : XKeysymToKeycode(m_display, XStringToKeysym(modifier.c_str()));
    // Both keys are looked up before anything is pressed, so an unknown name cannot leave the
    // modifier held down.
    if (code == 0 || (!modifier.empty() && held == 0)) {
        ADD_FAILURE() << "no key for " << modifier << " " << keysym;
        return;
    }
    if (held != 0) {
        XTestFakeKeyEvent(m_display, held, True, CurrentTime);
    }
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    if (held != 0) {
        XTestFakeKeyEvent(m_display, held, False, CurrentTime);
    }
    Sync(m_display);
}

void DesktopUser::Button(bool down, int button) {
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), down ? True : False,
                         CurrentTime);
    Sync(m_display);
}

// An own grab that succeeds proves the pointer was free and is released at once; the closing Sync
// makes sure the release has reached the server before the caller goes on. Refusals for other
// reasons than a foreign grab count as "not grabbed".
bool DesktopUser::PointerGrabbedByOther() {
    const int status = XGrabPointer(m_display, DefaultRootWindow(m_display), False, 0,
                                    GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess) {
        XUngrabPointer(m_display, CurrentTime);
    }
    Sync(m_display);
    return status == AlreadyGrabbed || status == GrabFrozen;
}

// Works like PointerGrabbedByOther, but a keyboard grab that succeeds makes the server send focus
// events marked as caused by a grab, so the focused program may notice this probe.
bool DesktopUser::KeyboardGrabbedByOther() {
    const int status = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync,
                                     GrabModeAsync, CurrentTime);
    if (status == GrabSuccess) {
        XUngrabKeyboard(m_display, CurrentTime);
    }
    Sync(m_display);
    return status == AlreadyGrabbed || status == GrabFrozen;
}

// The server keeps the key down after the return, and it affects later clicks and keys until a
// call with down set to false.
void DesktopUser::HoldKey(const std::string& keysym, bool down) {
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym.c_str()));
    if (code == 0) {
        ADD_FAILURE() << "no key for " << keysym;
        return;
    }
    XTestFakeKeyEvent(m_display, code, down ? True : False, CurrentTime);
    Sync(m_display);
}

// Each round clears the whole row of one key, not just the keysym asked for: where "a" and "A"
// share a key, removing one removes both. The map belongs to the server, so the change reaches the
// program under test as well.
bool DesktopUser::RemoveFromKeyboardMap(const std::string& keysym) {
    const KeySym symbol = XStringToKeysym(keysym.c_str());
    bool removed = false;
    // A few keys may carry it; the map is asked again after each change.
    for (int round = 0; round < 8 && symbol != NoSymbol; ++round) {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        if (code == 0) {
            break;
        }
        // The current mapping is fetched only to learn how many keysyms the server keeps per key,
        // so that the replacement row has the same width.
        int perKey = 0;
        XFree(XGetKeyboardMapping(m_display, code, 1, &perKey));
        const std::vector<KeySym> nothing(static_cast<std::size_t>(std::max(perKey, 1)), NoSymbol);
        XChangeKeyboardMapping(m_display, code, std::max(perKey, 1),
                               const_cast<KeySym*>(nothing.data()), 1);
        // The server sends its MappingNotify before it answers this round trip, so the event is
        // already queued when the loop below looks for it.
        Sync(m_display);
        removed = true;
        // Our own connection must see the new map before the next look-up.
        XEvent event;
        while (XCheckTypedEvent(m_display, MappingNotify, &event)) {
            XRefreshKeyboardMapping(&event.xmapping);
        }
    }
    return removed;
}

// Queues the key events for the entire text and syncs once at the end. A character without a key
// adds a test failure and stops there; those before it have already been queued.
void DesktopUser::Type(const std::string& text) {
    const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
    for (const char c : text) {
        // Printable ASCII keysyms are the characters' own codes.
        const KeySym keysym = c == ' ' ? XK_space : static_cast<KeySym>(c);
        const KeyCode code = XKeysymToKeycode(m_display, keysym);
        if (code == 0) {
            ADD_FAILURE() << "no key for '" << c << "'";
            return;
        }
        // Compares the keysym with what the key gives unshifted in the first layout group. If a
        // key holds "a" and "A", "a" matches and is sent alone, while "A" differs and gets Shift
        // around it.
        const bool shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym;
        if (shifted) {
            XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shifted) {
            XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
        }
    }
    Sync(m_display);
}

// Selections need a window as owner and as receiver. This one is made on first use, never mapped,
// and kept so that ClipboardText can recognise its own ownership.
Window DesktopUser::ClipboardWindow() {
    if (m_clipboardWindow == 0) {
        m_clipboardWindow =
            XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    }
    return m_clipboardWindow;
}

// Taking ownership marks the starting point: ClipboardText waits while this window is the owner,
// so a copy made before this call cannot be mistaken for a new one.
void DesktopUser::ClaimClipboard() {
    XSetSelectionOwner(m_display, XInternAtom(m_display, "CLIPBOARD", False), ClipboardWindow(),
                       CurrentTime);
    Sync(m_display);
}

// Waits for a foreign owner, asks it for UTF-8 text, waits for its answer and reads the property
// the answer was stored in. One deadline covers both waits, so the second gets only the time the
// first has left.
std::optional<std::string> DesktopUser::ClipboardText(std::chrono::milliseconds timeout) {
    const Atom clipboard = XInternAtom(m_display, "CLIPBOARD", False);
    const Atom property = XInternAtom(m_display, "LC_TEST_CLIPBOARD", False);
    const Window window = ClipboardWindow();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto wait = [&deadline] {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
        return true;
    };
    // No owner at all is treated like our own ownership: there is nothing to paste yet.
    for (Window owner;
         (owner = XGetSelectionOwner(m_display, clipboard)) == window || owner == None;) {
        if (!wait()) {
            return std::nullopt;
        }
    }
    // Clears what an earlier call left behind, so old text cannot pass for the new answer.
    XDeleteProperty(m_display, window, property);
    XConvertSelection(m_display, clipboard, XInternAtom(m_display, "UTF8_STRING", False), property,
                      window, CurrentTime);
    Sync(m_display);
    XEvent event;
    while (!XCheckTypedWindowEvent(m_display, window, SelectionNotify, &event)) {
        if (!wait()) {
            return std::nullopt;
        }
    }
    // An answer naming no property means that the owner refused the conversion.
    if (event.xselection.property == None) {
        return std::nullopt;
    }
    const auto text = ReadProperty(m_display, window, property);
    // The owner did answer but no property can be read, so the text is empty; nullopt is kept for
    // a timeout or a refusal.
    if (!text) {
        return std::string();
    }
    return text->bytes;
}

// This only asks. The window may still be open on return, and the program may put up a question
// first, so callers have to wait for the effect.
void DesktopUser::RequestClose(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // from a pager: the user's own request
    // The event goes to the root with the substructure masks because the window manager listens
    // there; sent to the window itself, it would not reach the manager.
    XSendEvent(m_display, DefaultRootWindow(m_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    Sync(m_display);
}

// ---------------------------------------------------------------------------------------------

std::string AppSettings::Text() const {
    std::ostringstream out;
    out << "[Main]\n"
        << "m_nImgType=" << imgType << "\n"
        << "m_nJpgQuality=" << jpgQuality << "\n"
        << "m_nX=" << x << "\n"
        << "m_nY=" << y << "\n"
        << "m_nW=" << w << "\n"
        << "m_nH=" << h << "\n"
        << "m_nPause=" << pause << "\n"
        << "m_sImgBase=" << imgBase << "\n"
        << "m_nDlgX=" << dlgX << "\n"
        << "m_nDlgY=" << dlgY << "\n"
        << "m_bMin=" << min << "\n"
        << laterLines;
    // Comes after laterLines, which is inserted as it is, so the last of those lines needs its own
    // line end or this key would be joined to it.
    if (autoPause != 0) {
        out << "m_bAutoPause=" << autoPause << "\n";
    }
    return out.str();
}

// ---------------------------------------------------------------------------------------------

AppSession::AppSession(const std::string& buildDir, const XServer::Options& server,
                       ProgramRunner runner)
    : m_buildDir(buildDir), m_runner(std::move(runner)) {
    // The first failure stops the setup and stays in m_error instead of being thrown. m_server and
    // m_user may then still be null, so Error() must be checked before User() or Server() is used.
    std::error_code error;
    if (m_folder.Path().empty() || !std::filesystem::create_directory(AppDir(), error)) {
        m_error = "cannot make the program's folder";
        return;
    }
    const std::string program =
        m_runner.program.empty() ? ProgramUnderTest(m_buildDir) : m_runner.program;
    std::filesystem::copy_file(program, ProgramPath(), error);
    if (error) {
        m_error = "cannot copy " + program + ": " + error.message();
        return;
    }
    m_server = std::make_unique<XServer>(server);
    if (!m_server->Error().empty()) {
        m_error = m_server->Error();
        return;
    }
    m_user = std::make_unique<DesktopUser>(m_server->DisplayName());
    if (!m_user->Ok()) {
        m_error = "no connection with XTEST to " + m_server->DisplayName();
    }
}

// m_folder outlives this body, so the log can still be read after the program has stopped and has
// written its last output.
AppSession::~AppSession() {
    // The program goes before its X server, or it would lose the display mid-way.
    m_app.Stop();
    m_user.reset();
    m_server.reset();
    // A sanitizer build reports into the program's output, which no test reads otherwise.
    const std::string output = ProgramOutput();
    // One match is enough, since the failure message carries the complete output.
    for (const char* report :
         {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
        if (output.find(report) != std::string::npos) {
            ADD_FAILURE() << "the program reported \"" << report << "\"; its output:\n" << output;
            break;
        }
    }
}

void AppSession::WriteConfig(const std::string& text) const {
    std::ofstream out(ConfigPath(), std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> AppSession::ConfigLines() const {
    std::vector<std::string> lines;
    std::ifstream in(ConfigPath(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // Lines ending in CR LF keep the CR after getline. Dropping it makes "m_nX=6" compare
        // equal whichever line ending the program writes.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Splits at the first "=", so "m_sImgBase=a=b" gives the value "a=b". Lines without one, such as
// "[Main]", are skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> AppSession::ReadConfig() const {
    std::map<std::string, std::string> values;
    for (const std::string& line : ConfigLines()) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

bool AppSession::Launch(std::chrono::milliseconds timeout) {
    // The record of an earlier run is cleared before anything can fail. With m_main at 0,
    // PumpCaptions counts no caption changes until the new window is found.
    m_launchError.clear();
    m_main = 0;
    m_captions.clear();
    m_captionChanges = 0;
    if (!m_error.empty()) {
        m_launchError = m_error;
        return false;
    }
    // The runner's words come first, then those from SetLauncher, and the program last, so the
    // launchers receive it as their argument.
    std::vector<std::string> argv = m_runner.launcher;
    argv.insert(argv.end(), m_launcher.begin(), m_launcher.end());
    argv.push_back(ProgramPath());
    // The program on this X server alone, even when the tests run inside a Wayland session
    // (which would make the program look to the compositor); names without "=" are removed.
    std::vector<std::string> environment = {"WAYLAND_DISPLAY", "SWAYSOCK"};
    environment.insert(environment.end(), m_runner.environment.begin(), m_runner.environment.end());
    environment.push_back(m_server->DisplayEnv());
    m_app = ChildProcess(argv, environment, -1, m_folder / "layercopier.log", m_folder.Path());
    Display* display = m_user->XDisplay();
    const bool shown = WaitFor(
        [&] {
            // Ours, not a window of an earlier run that the server has not destroyed yet.
            const Window window = m_user->FindWindow(kTitle);
            if (window != 0 && m_user->BelongsTo(window, m_app.Pid()) && m_user->Viewable(window)) {
                m_main = window;
            }
            return m_main != 0 || !m_app.Running();
        },
        timeout);
    // The wait also ends with true when the program dies early, so m_main and not the result of
    // WaitFor decides whether the launch succeeded.
    if (m_main == 0) {
        m_launchError = !m_app.Running() ? "the program ended before its window showed"
                        : shown          ? "no main window"
                                         : "the main window did not show in time";
        std::ifstream log(m_folder / "layercopier.log");
        std::stringstream text;
        text << log.rdbuf();
        if (!text.str().empty()) {
            m_launchError += "; its output:\n" + text.str();
        }
        return false;
    }
    // Property events are requested before the first caption is read. In the other order, a change
    // between the two steps would be neither in the first caption nor announced.
    XSelectInput(display, m_main, PropertyChangeMask);
    Sync(display);
    m_captions.push_back(m_user->Title(m_main));
    return true;
}

DesktopUser::Geometry AppSession::MainGeometry() const {
    return m_user->GeometryOf(m_main).value_or(DesktopUser::Geometry{});
}

// Adds the window's root position: with the window at (6, 46), the point (10, 20) is clicked at
// (16, 66). The main window must exist, because MainGeometry falls back to zeros without it.
void AppSession::ClickMain(int x, int y) {
    const DesktopUser::Geometry main = MainGeometry();
    m_user->ClickAt(main.x + x, main.y + y);
}

std::string AppSession::Caption() const {
    return m_user->Title(m_main);
}

const std::vector<std::string>& AppSession::Captions() {
    PumpCaptions();
    return m_captions;
}

std::size_t AppSession::CaptionChanges() {
    PumpCaptions();
    return m_captionChanges;
}

// Reads the title when the event is handled, not when it was sent. If the caption goes from A to B
// to C between two calls, both events read C: the count grows by two and the list gains only C.
// Changes of _NET_WM_NAME and of WM_NAME are counted separately.
void AppSession::PumpCaptions() {
    Display* display = m_user->XDisplay();
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    // Empties the connection's whole queue and drops what is not a caption change. ClipboardText
    // therefore polls by itself: waiting through WaitFor would throw away its SelectionNotify.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != PropertyNotify || event.xproperty.window != m_main ||
            (event.xproperty.atom != netWmName && event.xproperty.atom != XA_WM_NAME)) {
            continue;
        }
        ++m_captionChanges;
        const std::string caption = m_user->Title(m_main);
        // An empty title, as read from a window that is gone, still counts as a change but is not
        // listed.
        if (!caption.empty() && (m_captions.empty() || m_captions.back() != caption)) {
            m_captions.push_back(caption);
        }
    }
}

std::unique_ptr<SampleTargetProcess> AppSession::StartTarget(std::vector<std::string> args) {
    // The running number gives each target of the session its own log.
    const std::string log = m_folder / ("target" + std::to_string(++m_targets) + ".log");
    SampleTargetProcess::Launch launch{m_runner.launcher, m_runner.environment,
                                       m_runner.hostPath ? m_runner.hostPath(log) : ""};
    auto target = std::make_unique<SampleTargetProcess>(
        m_runner.target.empty() ? m_buildDir + "/sample-target" : m_runner.target,
        m_server->DisplayEnv(), log, std::move(args), launch);
    // A program under Wine may take many seconds to start on a busy machine.
    bool ready = target->WaitReady(m_runner.launcher.empty() ? std::chrono::seconds(10)
                                                             : std::chrono::seconds(30));
    if (ready && !m_runner.launcher.empty()) {
        // A launched target logs an id of its own system; its X window is its process's.
        XWindow window = 0;
        // The assignment is itself the condition: polling goes on while the window found is 0.
        ready = WaitFor([&] { return (window = m_user->FindWindowOf(target->Process().Pid())); },
                        std::chrono::seconds(30));
        target->SetWindow(window);
    }
    if (!ready) {
        std::ifstream out(log + ".out");
        std::stringstream text;
        text << out.rdbuf();
        ADD_FAILURE() << "sample-target did not come up; its output:\n" << text.str();
        return nullptr;
    }
    return target;
}

// The condition is tested before the deadline, so it runs at least once even with a zero timeout.
// PumpCaptions uses the X connection, so this must not be called after StopServer.
bool AppSession::WaitFor(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        PumpCaptions();
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
}

std::optional<int> AppSession::WaitExit(std::chrono::milliseconds timeout) {
    // Waits on the process directly instead of through WaitFor, so it needs no X connection.
    return m_app.Wait(timeout);
}

std::string AppSession::ProgramUnderTest(const std::string& buildDir) {
    const char* chosen = std::getenv("LC_APP_UNDER_TEST");
    // A variable that is set but empty counts as not set.
    return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : buildDir + "/layercopier";
}

std::string AppSession::ProgramOutput() const {
    return ReadWholeFile(m_folder / "layercopier.log");
}

void AppSession::StopServer() {
    // Closed while the server still answers: Xlib ends the whole process when it finds a
    // connection broken. The destructor resets both pointers again, which does nothing once they
    // are null.
    m_user.reset();
    m_server.reset();
}
