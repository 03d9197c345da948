// The Windows entry point: installs the Win32 backend and runs the one application object.
#include "platform/win32/Win32Api.h"

#include "app/CaptureApp.h"
#include "capture/BuildCapabilities.h"
#include "platform/WinApp.h"
#include "platform/win32/Win32Platform.h"
#include "res/resource.h"

// res/win32/layercopier.rc writes these numbers out, since windres cannot read resource.h.
static_assert(IDR_MAINFRAME == 128, "layercopier.rc names the icon 128");

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Names the application object, so that the linker keeps it and it exists from here on.
    CCaptureApp& app = CaptureApp();

    Win32Platform platform(instance);
    SetPlatform(&platform);
    app.m_capabilities = BuildCapabilities(platform);
    const int status = AfxWinMain();
    SetPlatform(nullptr);
    return status;
}
