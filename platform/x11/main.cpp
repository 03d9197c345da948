// The Linux entry point: opens the display, installs the X11 backend and runs the one
// application object.
#include <cstdio>
#include <string>
#include <vector>

#include "app/CaptureApp.h"
#include "app/CommandLine.h"
#include "platform/WinApp.h"
#include "platform/x11/FltkQuitSignals.h"
#include "platform/x11/FltkUi.h"
#include "platform/x11/X11Platform.h"

int main(int argc, char** argv) {
    const CommandLineAnswer command =
        ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!command.run) {
        std::fputs(command.output.c_str(), stdout);
        std::fputs(command.error.c_str(), stderr);
        return std::fflush(stdout) == 0 ? command.status : 1;
    }

    // Names the application object, so that the linker keeps it and it exists from here on.
    CCaptureApp& app = CaptureApp();

    X11Platform platform;
    std::string error;
    if (!platform.Open(error)) {
        std::fprintf(stderr, "layercopier: %s\n", error.c_str());
        return 1;
    }
    SetPlatform(&platform);

    // A vanished X server ends the process from inside Xlib; the settings are saved first.
    FltkUi::SetDisplayLostHandler([&app] { app.ExchangeSettings(false); });
    const FltkQuitSignals quitSignals;

    const int status = AfxWinMain();
    FltkUi::SetDisplayLostHandler(nullptr);
    SetPlatform(nullptr);
    return status;
}
