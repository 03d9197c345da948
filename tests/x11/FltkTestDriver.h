// Driving our FLTK windows like a user in tests: a private X server with openbox, real pointer
// and key events through XTEST on a second connection, and scripts that run step by step
// inside the dialogs' own event loops (a modal dialog blocks the test's thread until it ends).
#pragma once

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "XServer.h"
#include "ui/Dialog.h"
#include "ui/fltk/FltkModalLoop.h"
#include "ui/fltk/FltkUi.h"

namespace fltk_test {

// The user's connection asks about windows that may not exist yet (FLTK has not flushed their
// creation) or any more; such errors are answers, not failures. Others go to FLTK's handler.
inline Display* g_userDisplay = nullptr;
inline XErrorHandler g_previousErrorHandler = nullptr;
inline int TolerateUserErrors(Display* display, XErrorEvent* error) {
    if (display == g_userDisplay || g_previousErrorHandler == nullptr) {
        return 0;
    }
    return g_previousErrorHandler(display, error);
}

// Our windows through FltkUi, counting message boxes; no desktop is needed here.
class TestUi : public IUi {
public:
    explicit TestUi(FltkUi& ui) : m_ui(ui) {}
    std::string GetModuleFileName() override { return "/test/fltk_test"; }
    std::string GetCurrentDirectory() override { return "/"; }
    std::string GetUserHomeDirectory() override { return "/"; }
    std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner,
                                                  const DialogTemplate& dialog) override {
        return m_ui.CreateDialogPeer(owner, dialog);
    }
    void MessageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override {
        ++messageBoxes;
        m_ui.MessageBox(text, caption, icon);
    }
    int messageBoxes = 0;

private:
    FltkUi& m_ui;
};

// The second connection: what a user's hands and eyes do.
class User {
public:
    explicit User(Display* display) : m_display(display) {}

    Display* display() const { return m_display; }

    void MoveTo(int xRoot, int yRoot) {
        XTestFakeMotionEvent(m_display, -1, xRoot, yRoot, CurrentTime);
        XSync(m_display, False);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
        XSync(m_display, False);
    }
    void ClickAt(int xRoot, int yRoot) {
        MoveTo(xRoot, yRoot);
        Button(true);
        Button(false);
    }
    // Point (x, y) of a window in root coordinates.
    std::pair<int, int> ToRoot(Window window, int x, int y) const {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &rx, &ry,
                              &child);
        return {rx, ry};
    }
    void ClickIn(Window window, int x, int y) {
        const auto [rx, ry] = ToRoot(window, x, y);
        ClickAt(rx, ry);
    }
    void Key(const char* keysymName) {
        const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysymName));
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XSync(m_display, False);
    }
    // Lower-case letters and digits.
    void Type(const std::string& text) {
        for (char c : text) {
            const char name[2] = {c, '\0'};
            Key(name);
        }
    }

    bool Viewable(Window window) const {
        XWindowAttributes attributes{};
        return window != 0 && XGetWindowAttributes(m_display, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }
    // The window that holds the keyboard focus (None or PointerRoot where no one window does).
    Window Focused() const {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus;
    }
    bool HasFocus(Window window) const { return Focused() == window; }
    // The title of the window that holds the keyboard focus: empty for none or an untitled one.
    std::string FocusedTitle() const {
        const Window focus = Focused();
        if (focus == None || focus == PointerRoot) {
            return {};
        }
        return TextProperty(focus, "_NET_WM_NAME", XInternAtom(m_display, "UTF8_STRING", False));
    }
    // Root position and size of a window as the server sees it.
    struct Geometry {
        int x, y, w, h;
        bool operator==(const Geometry&) const = default;
    };
    Geometry GeometryOf(Window window) const {
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(m_display, window, &root, &x, &y, &w, &h, &border, &depth);
        const auto [rx, ry] = ToRoot(window, 0, 0);
        return {rx, ry, static_cast<int>(w), static_cast<int>(h)};
    }
    // The window manager's frame: the ancestor that is a child of the root.
    Window FrameOf(Window window) const {
        Window current = window;
        for (;;) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (XQueryTree(m_display, current, &root, &parent, &children, &count) == 0) {
                return window;
            }
            if (children != nullptr) {
                XFree(children);
            }
            if (parent == root || parent == 0) {
                return current;
            }
            current = parent;
        }
    }
    // A property's values: longs for format 32, bytes for format 8.
    std::vector<long> LongProperty(Window window, const char* name, Atom type) const {
        const auto [format, bytes, count] = RawProperty(window, name, type);
        if (format != 32) {
            return {};
        }
        const auto* longs = reinterpret_cast<const long*>(bytes.data());
        return std::vector<long>(longs, longs + count);
    }
    std::string TextProperty(Window window, const char* name, Atom type) const {
        const auto [format, bytes, count] = RawProperty(window, name, type);
        return format == 8 ? bytes : std::string();
    }
    bool HasAtom(Window window, const char* property, const char* atom) const {
        const Atom wanted = XInternAtom(m_display, atom, False);
        for (long value : LongProperty(window, property, XA_ATOM)) {
            if (static_cast<Atom>(value) == wanted) {
                return true;
            }
        }
        return false;
    }
    // What a window manager sends when the user closes a window.
    void RequestClose(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XSync(m_display, False);
    }

private:
    struct Raw {
        int format = 0;
        std::string bytes;
        unsigned long count = 0;
    };
    Raw RawProperty(Window window, const char* name, Atom type) const {
        Raw raw;
        Atom actualType = None;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 65536,
                               False, type, &actualType, &raw.format, &raw.count, &after,
                               &data) == Success &&
            data != nullptr) {
            const std::size_t unit = raw.format == 32 ? sizeof(long) : raw.format / 8;
            raw.bytes.assign(reinterpret_cast<const char*>(data), raw.count * unit);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return raw;
    }

    Display* m_display;
};

// One X server, FLTK's connection and the user's connection for the whole test binary.
class Session : public ::testing::Environment {
public:
    static Session& Get() { return *s_session; }
    static User& user() { return *Get().m_user; }
    static TestUi& platform() { return *Get().m_platform; }

    Session() { s_session = this; }

    void SetUp() override {
        m_server = std::make_unique<XServer>();
        ASSERT_EQ(m_server->Error(), "");
        setenv("DISPLAY", m_server->DisplayName().c_str(), 1);
        std::string error;
        ASSERT_TRUE(m_ui.Open(error)) << error;
        m_userDisplay = XOpenDisplay(m_server->DisplayName().c_str());
        ASSERT_NE(m_userDisplay, nullptr);
        g_userDisplay = m_userDisplay;
        g_previousErrorHandler = XSetErrorHandler(&TolerateUserErrors);
        int event = 0, error1 = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(m_userDisplay, &event, &error1, &major, &minor));
        m_user = std::make_unique<User>(m_userDisplay);
        m_platform = std::make_unique<TestUi>(m_ui);
        SetUi(m_platform.get());
    }

    void TearDown() override {
        SetUi(nullptr);
        m_platform.reset();
        m_user.reset();
        if (m_userDisplay != nullptr) {
            XCloseDisplay(m_userDisplay);
        }
        // Close FLTK's connection before the server goes, or losing it would end the process.
        if (fl_display != nullptr) {
            fl_close_display();
        }
        m_server.reset();
    }

private:
    static inline Session* s_session = nullptr;
    std::unique_ptr<XServer> m_server;
    FltkUi m_ui;
    Display* m_userDisplay = nullptr;
    std::unique_ptr<User> m_user;
    std::unique_ptr<TestUi> m_platform;
};

// Set when a script gave up: every recording dialog then ends on Cancel, so the test ends.
inline bool g_abandon = false;

// Steps that run one after another on FLTK timeouts, inside whatever modal loop is running.
// A step returns true when it is done and false to be tried again shortly. A watchdog ends
// every open modal window (as Escape) if the script takes too long, so a test never hangs.
class Script {
public:
    using Step = std::function<bool()>;

    explicit Script(std::chrono::milliseconds limit = std::chrono::seconds(15)) : m_limit(limit) {}
    ~Script() { Fl::remove_timeout(&Script::Tick, this); }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Script& Then(std::function<void()> action) {
        m_steps.push_back([action] {
            action();
            return true;
        });
        return *this;
    }
    Script& WaitFor(std::string what, Step condition) {
        m_steps.push_back([this, what = std::move(what), condition] {
            m_waitingFor = what;
            return condition();
        });
        return *this;
    }
    Script& Pause(int ms) {
        m_steps.push_back([this, ms, started = std::optional<Clock::time_point>()]() mutable {
            if (!started) {
                started = Clock::now();
            }
            return Clock::now() - *started >= std::chrono::milliseconds(ms);
        });
        return *this;
    }

    void Start() {
        g_abandon = false;
        m_deadline = Clock::now() + m_limit;
        Fl::add_timeout(0.0, &Script::Tick, this);
    }
    bool Finished() const { return m_next == m_steps.size(); }
    bool TimedOut() const { return m_timedOut; }
    // What the script was waiting for when the watchdog ended it.
    const std::string& WaitingFor() const { return m_waitingFor; }

private:
    using Clock = std::chrono::steady_clock;

    static void Tick(void* data) {
        auto* script = static_cast<Script*>(data);
        // Re-armed first: a step may run a nested modal loop, and the watchdog must keep
        // watching inside it.
        Fl::repeat_timeout(0.02, &Script::Tick, data);
        if (Clock::now() > script->m_deadline) {
            // Again on every tick: windows opened meanwhile must close too.
            script->m_timedOut = true;
            g_abandon = true;
            CancelAllModalLoops();
            return;
        }
        if (script->m_inStep) {
            return;
        }
        script->m_inStep = true;
        while (script->m_next < script->m_steps.size() && script->m_steps[script->m_next]()) {
            ++script->m_next;
        }
        script->m_inStep = false;
        if (script->Finished()) {
            Fl::remove_timeout(&Script::Tick, data);
        }
    }

    std::chrono::milliseconds m_limit;
    Clock::time_point m_deadline;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_timedOut = false;
    bool m_inStep = false;
    std::string m_waitingFor;
};

// A dialog that records what reaches it. By default OK and Cancel only get recorded, so a
// script can go on after Enter or Escape; endOnOkCancel makes them end the dialog as usual.
class RecordingDialog : public CDialog {
public:
    using CDialog::CDialog;

    bool OnInitDialog() override {
        if (onInit) {
            onInit();
        }
        return true;
    }
    void OnCommand(int controlId) override {
        commands.push_back(controlId);
        if (endOnOkCancel || g_abandon) {
            CDialog::OnCommand(controlId);
        }
    }
    void OnSysCommand(unsigned command, long param) override {
        sysCommands.push_back(command);
        // The caption double-click is the program's own business; the rest is the default.
        if (command != SC_MAXIMIZE + HTCAPTION) {
            CWnd::OnSysCommand(command, param);
        }
    }
    void OnTimer(unsigned id) override {
        ticks.push_back(id);
        if (onTimer) {
            onTimer(id);
        }
    }

    Window Xid() const { return static_cast<Window>(GetSafeHwnd()); }
    int CountTicks(unsigned id) const {
        int n = 0;
        for (unsigned each : ticks) {
            n += each == id ? 1 : 0;
        }
        return n;
    }

    std::function<void()> onInit;
    std::function<void(unsigned)> onTimer;
    bool endOnOkCancel = false;
    std::vector<int> commands;
    std::vector<unsigned> sysCommands;
    std::vector<unsigned> ticks;
};

} // namespace fltk_test
