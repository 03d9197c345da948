// The Linux entry point: opens the display, pairs the FLTK UI with the desktop it runs on (sway
// or KDE Plasma or GNOME read through the compositor, else X11), installs both and runs the one
// application object; or, for `windows` and `run`, the command-line face on that desktop, with
// no window.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CaptureApp.h"
#include "capture/BuildCapabilities.h"
#include "cli/CommandLine.h"
#include "cli/CommandMain.h"
#include "desktop/x11/X11Desktop.h"
#include "ui/WinApp.h"
#include "ui/fltk/FltkConnectionPump.h"
#include "ui/fltk/FltkQuitSignals.h"
#include "ui/fltk/FltkUi.h"
#ifdef LC_WITH_SWAY
#include "desktop/sway/SwayDesktop.h"
#endif
#ifdef LC_WITH_KDE
#include "desktop/kde/KdeDesktop.h"
#endif
#ifdef LC_WITH_GNOME
#include "desktop/gnome/GnomeDesktop.h"
#endif

namespace {
// On a Wayland desktop that is not sway (GNOME, KDE) no program may read or key the windows of
// Wayland programs; X11 programs under XWayland still can be captured.
const char kWaylandNotice[] =
    "This desktop (Wayland) does not let programs read or key the windows of other programs, "
    "so Layercopier cannot capture Wayland windows here.\n\n"
    "What to do instead:\n"
    "- run the program to capture under XWayland: start it with GDK_BACKEND=x11 (GTK "
    "programs) or QT_QPA_PLATFORM=xcb (Qt programs) in its environment; Layercopier captures "
    "X11 windows as usual;\n"
    "- or log in to an X11 session (\"GNOME on Xorg\", \"Plasma (X11)\"), or use sway.";

bool OnWaylandDesktop() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0';
}

// The desktop a command-line run works on: sway's, KWin's or mutter's where they run, else the
// X display's. Nothing
// is ours there, and the command loop reads its connections.
std::unique_ptr<IDesktop> OpenCommandDesktop(CommandLoop& loop, std::string& error) {
    const EventPump pump = [&loop](int fd, std::function<void()> work) {
        return loop.WatchFd(fd, std::move(work));
    };
    const auto noOwnWindows = [](WindowId) { return false; };
#ifdef LC_WITH_SWAY
    if (SwayDesktop::InSwaySession()) {
        auto sway = std::make_unique<SwayDesktop>(pump, noOwnWindows);
        if (sway->Open(error)) {
            return sway;
        }
        error = "sway: " + error;
        return nullptr;
    }
#endif
#ifdef LC_WITH_KDE
    if (KdeDesktop::InKdeSession()) {
        auto kde = std::make_unique<KdeDesktop>(pump, noOwnWindows);
        if (kde->Open(error)) {
            return kde;
        }
        error = "KDE: " + error;
        return nullptr;
    }
#endif
#ifdef LC_WITH_GNOME
    if (GnomeDesktop::InGnomeSession()) {
        auto gnome = std::make_unique<GnomeDesktop>([] { return kNoWindow; }, noOwnWindows);
        if (gnome->Open(error)) {
            return gnome;
        }
        error = "gnome: " + error;
        return nullptr;
    }
#endif
    auto x11 = std::make_unique<X11Desktop>(pump, noOwnWindows);
    if (!x11->Open(error)) {
        error = "no display: " + error;
        return nullptr;
    }
    return x11;
}

// `windows` and `run`: no window of our own; the UI face only tells where config.txt is.
int CommandLineMain(const CommandLineAnswer& command) {
    FltkUi ui;
    SetUi(&ui);
    int status = kExitNotBegun;
    {
        CommandLoop loop;
        std::string error;
        std::unique_ptr<IDesktop> desktop = OpenCommandDesktop(loop, error);
        if (desktop) {
            SetDesktop(desktop.get());
            const CommandOutput output{stdout, stderr, isatty(STDERR_FILENO) != 0};
            status = RunCommandLine(command, *desktop, loop, output);
            SetDesktop(nullptr);
        } else {
            std::fprintf(stderr, "layercopier: %s\n", error.c_str());
        }
    }
    SetUi(nullptr);
    return status;
}
} // namespace

int main(int argc, char** argv) {
    const CommandLineAnswer command =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (command.face == CommandFace::Print) {
        std::fputs(command.output.c_str(), stdout);
        std::fputs(command.error.c_str(), stderr);
        return std::fflush(stdout) == 0 ? command.status : 1;
    }
    if (command.face == CommandFace::Run && !CheckRunOptionsAlone(command.run)) {
        return kExitNotBegun;
    }
    if (command.face != CommandFace::Window) {
        return CommandLineMain(command);
    }

    // Names the application object, so that the linker keeps it and it exists from here on.
    CCaptureApp& app = CaptureApp();

    FltkUi ui;
    const auto isOwnX11Window = [&ui](WindowId window) { return ui.IsOwnWindow(window); };
    X11Desktop x11(&FltkConnectionPump::Start, isOwnX11Window);
    std::string error;
    if (!ui.Open(error) || !x11.Open(error)) {
        std::fprintf(stderr, "layercopier: %s\n", error.c_str());
        return 1;
    }
    IDesktop* desktop = &x11;

#ifdef LC_WITH_SWAY
    // On sway other windows come from the compositor; our own stay X11 windows (XWayland).
    std::unique_ptr<SwayDesktop> sway;
    if (SwayDesktop::InSwaySession()) {
        sway = std::make_unique<SwayDesktop>(&FltkConnectionPump::Start, isOwnX11Window);
        if (sway->Open(error)) {
            desktop = sway.get();
        } else {
            std::fprintf(stderr, "layercopier: sway: %s\n", error.c_str());
            sway.reset();
        }
    }
#endif
#ifdef LC_WITH_KDE
    // On Plasma other windows come from KWin (a script, ScreenShot2, fake input).
    std::unique_ptr<KdeDesktop> kde;
    if (desktop == &x11 && KdeDesktop::InKdeSession()) {
        kde = std::make_unique<KdeDesktop>(&FltkConnectionPump::Start, isOwnX11Window);
        if (kde->Open(error)) {
            desktop = kde.get();
        } else {
            std::fprintf(stderr, "layercopier: KDE: %s\n", error.c_str());
            kde.reset();
        }
    }
#endif
#ifdef LC_WITH_GNOME
    // On GNOME other windows come from mutter over the session bus; our own stay X11 windows.
    std::unique_ptr<GnomeDesktop> gnome;
    if (desktop == &x11 && GnomeDesktop::InGnomeSession()) {
        gnome = std::make_unique<GnomeDesktop>([&x11] { return x11.GetForegroundWindow(); },
                                               isOwnX11Window);
        if (gnome->Open(error)) {
            desktop = gnome.get();
        } else {
            std::fprintf(stderr, "layercopier: gnome: %s\n", error.c_str());
            gnome.reset();
        }
    }
#endif
    if (desktop == &x11 && OnWaylandDesktop()) {
        x11.SetDesktopNotice(kWaylandNotice);
    }
    SetUi(&ui);
    SetDesktop(desktop);
    app.m_capabilities = BuildCapabilities(*desktop);

    // A vanished X server ends the process from inside Xlib; the settings are saved first.
    FltkUi::SetDisplayLostHandler([&app] { app.ExchangeSettings(false); });
    const FltkQuitSignals quitSignals;

    const int status = AfxWinMain();
    FltkUi::SetDisplayLostHandler(nullptr);
    SetDesktop(nullptr);
    SetUi(nullptr);
    return status;
}
