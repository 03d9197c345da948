// The Linux entry point: opens the display, installs the X11 backend and runs the one
// application object.
#include <cstdio>
#include <string>

#include "app/CaptureApp.h"
#include "platform/WinApp.h"
#include "platform/x11/FltkQuitSignals.h"
#include "platform/x11/FltkUi.h"
#include "platform/x11/X11Platform.h"

int main() {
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
