// The Windows entry point: installs the Win32 backend and runs the one application object.
#include "base/win32/Win32Api.h"

#include "app/CaptureApp.h"
#include "desktop/win32/Win32Platform.h"
#include "res/resource.h"
#include "ui/WinApp.h"

// res/win32/layercopier.rc writes these numbers out, since windres cannot read resource.h.
static_assert(IDR_MAINFRAME == 128, "layercopier.rc names the icon 128");

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Names the application object, so that the linker keeps it and it exists from here on.
    CaptureApp();

    Win32Platform platform(instance);
    SetPlatform(&platform);
    const int status = AfxWinMain();
    SetPlatform(nullptr);
    return status;
}
