// The Windows build under Wine for end-to-end tests: a Wine prefix shared by one build's tests,
// the runner that makes an AppSession start layercopier.exe and sample-target.exe through Wine,
// and where Win32 laid out a window and its controls (asked of window-layout.exe).
//
// The X server runs without a window manager and Wine draws the window frames itself
// (Decorated=N): a window's X window is then exactly its Win32 outer rectangle, activation is
// Wine's own (a click makes the window the foreground one), and no window manager's start-up
// race or frame sizes come between the tests and the program.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "AppSession.h"
#include "XServer.h"

namespace wine {

// "Z:\tmp\x" for "/tmp/x": Wine maps the Linux root as drive Z:.
std::string WindowsPath(const std::string& unixPath);

// The folder with the Windows programs: $LC_WIN_BUILD_DIR, else compiledDefault.
std::string WinBuildDir(const std::string& compiledDefault);

class Prefix {
public:
    // path: the prefix (made when missing); sourceDir: the checkout, for scripts/wine-prefix;
    // dpi: the display's scale as LogPixels (96 is 100 %), 0 for Wine's default.
    Prefix(std::string path, std::string sourceDir, int dpi = 0);

    // Makes the prefix once (about 8 s) and sets Wine to draw window frames itself. Empty when
    // ready, else why not.
    std::string Prepare() const;
    // WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES as "NAME=value".
    std::vector<std::string> Environment() const;
    // Ends every process of this prefix (wineserver -k): they all belong to the test.
    void StopServer() const;

private:
    std::string m_path;
    std::string m_sourceDir;
    int m_dpi = 0;
};

// An X server for Wine: no window manager.
XServer::Options ServerOptions();

// Runs winBuildDir's layercopier.exe (copied as layercopier.exe) and sample-target.exe.
ProgramRunner Runner(const std::string& winBuildDir, const Prefix& prefix);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    int CentreX() const { return x + w / 2; }
    int CentreY() const { return y + h / 2; }
};

// A window as Win32 laid it out, in screen pixels.
struct Layout {
    Rect window; // outer rectangle, frame included
    Rect client;
    struct Control {
        Rect rect;
        std::string text;
    };
    std::map<int, Control> controls; // by dialog control id
    bool foreground = false;         // whether it is the foreground window
};

// Asks window-layout.exe about the window with exactly this title; nothing when there is none.
std::optional<Layout> ReadLayout(AppSession& session, const std::string& winBuildDir,
                                 const Prefix& prefix, const std::string& title);

} // namespace wine
