// The built program driven the way a user drives it, for end-to-end tests and benchmarks: a copy
// of the executable in a fresh folder (config.txt beside it), its own Xvfb with openbox, and a
// second X connection that finds windows by title, reads captions, and clicks and types through
// XTEST. Everything started here is stopped again by process id.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "SampleTargetProcess.h"
#include "TempDir.h"
#include "XServer.h"

// Xlib's types without its macros, which clash with GoogleTest's names.
struct _XDisplay;
using XWindow = unsigned long;

// The user's eyes and hands: one X connection of its own. Errors on it (a window that is gone)
// are answers, never the end of the test.
class DesktopUser {
public:
    explicit DesktopUser(const std::string& displayName);
    ~DesktopUser();
    DesktopUser(const DesktopUser&) = delete;
    DesktopUser& operator=(const DesktopUser&) = delete;

    bool Ok() const { return m_display != nullptr; }
    _XDisplay* XDisplay() const { return m_display; }

    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
        bool operator==(const Geometry&) const = default;
    };

    // A top-level window showing this title (the client, inside a window manager's frame);
    // 0 when there is none.
    XWindow FindWindow(const std::string& title) const;
    // The same for a title that begins with `prefix` (a viewer adds its page, zoom, ...).
    XWindow FindWindowTitledFrom(const std::string& prefix) const;
    // A viewable top-level window of this process (by _NET_WM_PID, without a window manager);
    // 0 when there is none.
    XWindow FindWindowOf(long pid) const;
    // Whether the window's _NET_WM_PID names this process.
    bool BelongsTo(XWindow window, long pid) const;
    // _NET_WM_NAME, else WM_NAME, the bytes as they are; empty for a window that is gone.
    std::string Title(XWindow window) const;
    bool Viewable(XWindow window) const;
    // The window that holds the input focus (0 for none or PointerRoot).
    XWindow FocusWindow() const;
    // The window's area in root pixels; nothing for a window that is gone.
    std::optional<Geometry> GeometryOf(XWindow window) const;
    // The same for the window manager's frame around it (the ancestor that is a root child).
    std::optional<Geometry> FrameGeometryOf(XWindow window) const;

    // The window manager's decoration around the window (_NET_FRAME_EXTENTS): left, right,
    // top, bottom; nothing when it tells none.
    struct Extents {
        long left = 0, right = 0, top = 0, bottom = 0;
    };
    std::optional<Extents> FrameExtentsOf(XWindow window) const;

    void MoveTo(int x, int y);
    void ClickAt(int x, int y);
    void DoubleClickAt(int x, int y);
    // Button 1 pressed at the first point, moved in steps, released at the second.
    void Drag(int fromX, int fromY, int toX, int toY);
    // A button (1 the left, 3 the right) pressed (down) or released where the pointer is.
    void Button(bool down, int button = 1);
    // Whether another client holds the pointer or the keyboard: this connection tries to take
    // each and lets it go at once.
    bool PointerGrabbedByOther();
    bool KeyboardGrabbedByOther();
    // One key by its keysym name ("Return", "Next", "a"), pressed and released; with
    // modifier ("Control_L", "Shift_L") held around it when given.
    void Key(const std::string& keysym, const std::string& modifier = "");
    // Presses (down) or releases a key by its keysym name and leaves it so, as a hand holding
    // Shift does.
    void HoldKey(const std::string& keysym, bool down);
    // Takes the keysym off every key of the keyboard map, as a changed layout can; false when
    // no key had it.
    bool RemoveFromKeyboardMap(const std::string& keysym);
    // Printable ASCII, with Shift where the keymap needs it.
    void Type(const std::string& text);
    // The clipboard, read the way a program pastes it. ClaimClipboard makes this connection its
    // owner; ClipboardText waits until another window has taken it over (a Ctrl+C in one of
    // its fields) and returns the text it holds; nothing when none did within the timeout.
    void ClaimClipboard();
    std::optional<std::string> ClipboardText(std::chrono::milliseconds timeout);
    // What a taskbar or pager sends to close a window: _NET_CLOSE_WINDOW to the root, which the
    // window manager turns into WM_DELETE_WINDOW.
    void RequestClose(XWindow window);

private:
    XWindow FindWindowWhere(const std::function<bool(const std::string&)>& titleFits) const;
    void HoldButton();
    XWindow ClipboardWindow();

    _XDisplay* m_display = nullptr;
    XWindow m_clipboardWindow = 0;
};

// config.txt as the program writes it, for preparing a folder.
struct AppSettings {
    int imgType = 2;
    int jpgQuality = 100;
    int x = 6;
    int y = 46;
    int w = 384;
    int h = 288;
    int pause = 500;
    std::string imgBase;
    int dlgX = 300;
    int dlgY = 0;
    int min = 0;
    int autoPause = 0; // written only when on, as the program writes it
    // Lines after the eleven, for the later settings: "m_nStopRule=1\n"...
    std::string laterLines;

    std::string Text() const;
};

// How a session runs the program and the sample target: the native build by default; the
// Windows build through Wine (tests/support/WineSession.h).
struct ProgramRunner {
    // The program to copy into the session's folder (empty: ProgramUnderTest) and the name of
    // that copy; the sample target (empty: the build folder's sample-target).
    std::string program;
    std::string programName = "layercopier";
    std::string target;
    // Words put before both, e.g. {"wine"}, and "NAME=value" entries added to their environment.
    std::vector<std::string> launcher;
    std::vector<std::string> environment;
    // A file's path as the programs are told it (Wine's "Z:\\..." form); as it is when empty.
    std::function<std::string(const std::string&)> hostPath;
};

class AppSession {
public:
    static constexpr const char* kTitle = "Layercopier 0.2.1";

    // buildDir holds layercopier and sample-target.
    explicit AppSession(const std::string& buildDir, const XServer::Options& server = {},
                        ProgramRunner runner = {});
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Empty when the server, the window manager, the user's connection and the folder are up.
    const std::string& Error() const { return m_error; }
    DesktopUser& User() { return *m_user; }
    XServer& Server() { return *m_server; }
    const TempDir& Folder() const { return m_folder; }
    // The program's folder: its copy of the executable and its config.txt.
    std::string AppDir() const { return m_folder / "app"; }
    std::string ConfigPath() const { return AppDir() + "/config.txt"; }
    // The copy of the program that Launch runs.
    std::string ProgramPath() const { return AppDir() + "/" + m_runner.programName; }

    void WriteConfig(const std::string& text) const;
    // key -> value of every "key=value" line of config.txt; empty when there is no file.
    std::map<std::string, std::string> ReadConfig() const;
    // The whole file as lines.
    std::vector<std::string> ConfigLines() const;

    // Starts the program (again) and waits until its main window is viewable. False with a
    // reason in LaunchError() when it did not show.
    bool Launch(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    const std::string& LaunchError() const { return m_launchError; }
    ChildProcess& Process() { return m_app; }
    // The main window's X window; its area in root pixels.
    XWindow MainWindow() const { return m_main; }
    DesktopUser::Geometry MainGeometry() const;
    // Clicks the point (x, y) of the main window (0, 0 being its top-left corner).
    void ClickMain(int x, int y);

    // The caption now, and every different caption seen since Launch, in order (the first is
    // the one the window showed with). The X server announces each change but not its value:
    // captions that change quickly can be missed, so tests check the last one, not the list.
    std::string Caption() const;
    const std::vector<std::string>& Captions();
    // How many times the caption was set since Launch; every change counts, seen or not.
    std::size_t CaptionChanges();

    // The sample target in the session's folder, its log there too; waits until it is drawn.
    // Null (with a test failure added) when it did not come up.
    std::unique_ptr<SampleTargetProcess> StartTarget(std::vector<std::string> args);

    // Waits for the condition, keeping the caption record up to date; false on timeout.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Waits for the program to end by itself; its exit status, or nothing on timeout.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The executable the sessions run: $LC_APP_UNDER_TEST when set (a sanitizer build of the
    // program), else buildDir/layercopier.
    static std::string ProgramUnderTest(const std::string& buildDir);
    // Words put before the program at the next Launch, e.g. {"valgrind", "--leak-check=full"}.
    void SetLauncher(std::vector<std::string> words) { m_launcher = std::move(words); }
    // What the program wrote to stdout and stderr, over every launch of this session.
    std::string ProgramOutput() const;
    // Takes the X server away under the running program, as a crash of the server would. The
    // user's connection goes first; afterwards only Folder(), Process(), WaitExit() and the
    // files are of use.
    void StopServer();

private:
    void PumpCaptions();

    std::string m_buildDir;
    ProgramRunner m_runner;
    std::string m_error;
    std::string m_launchError;
    TempDir m_folder;
    std::unique_ptr<XServer> m_server;
    std::unique_ptr<DesktopUser> m_user;
    ChildProcess m_app;
    XWindow m_main = 0;
    std::vector<std::string> m_captions;
    std::size_t m_captionChanges = 0;
    int m_targets = 0;
    std::vector<std::string> m_launcher;
};
