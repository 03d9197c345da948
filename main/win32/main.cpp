// The Windows entry point: pairs the Win32 UI with the Win32 desktop, installs both and runs the
// one application object.
#include "ui/win32/Win32UiApi.h"

#include "app/CaptureApp.h"
#include "capture/BuildCapabilities.h"
#include "desktop/win32/Win32Desktop.h"
#include "res/resource.h"
#include "ui/WinApp.h"
#include "ui/win32/Win32Ui.h"

// res/win32/layercopier.rc writes these numbers out, since windres cannot read resource.h.
static_assert(IDR_MAINFRAME == 128, "layercopier.rc names the icon 128");

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Names the application object, so that the linker keeps it and it exists from here on.
    CCaptureApp& app = CaptureApp();

    Win32Ui ui(instance);
    Win32Desktop desktop(instance);
    SetUi(&ui);
    SetDesktop(&desktop);
    app.m_capabilities = BuildCapabilities(desktop);
    const int status = AfxWinMain();
    SetDesktop(nullptr);
    SetUi(nullptr);
    return status;
}
