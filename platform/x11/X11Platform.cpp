/*
 * Answers the path queries through the process helpers, while window queries give empty results
 * and Open and GrabWindowPixels return false with the reason in error. Since main calls Open
 * before SetPlatform, a false there prints the reason and ends the process with status 1.
 */
#include "platform/x11/X11Platform.h"

#include "platform/x11/ProcessInfo.h"

class X11Windows {};

// Foreign-window operations and our own windows arrive with their own files; until then these
// report "nothing there".
X11Platform::X11Platform() = default;
X11Platform::~X11Platform() = default;

bool X11Platform::Open(std::string& error) {
    error = "not implemented";
    return false;
}

WindowId X11Platform::GetForegroundWindow() {
    return kNoWindow;
}
std::string X11Platform::GetWindowText(WindowId) {
    return {};
}
void X11Platform::PostKey(WindowId, Key) {}
bool X11Platform::GrabWindowPixels(WindowId, int, int, int, int, ScreenBitmap&,
                                   std::string& error) {
    error = "not implemented";
    return false;
}

// The three path queries read no member, so their answers don't depend on Open.
std::string X11Platform::GetModuleFileName() {
    return ExecutablePath();
}
std::string X11Platform::GetCurrentDirectory() {
    return CurrentDirectory();
}
std::string X11Platform::GetUserHomeDirectory() {
    return PasswdHomeDirectory();
}

std::unique_ptr<IDialogPeer> X11Platform::CreateDialogPeer(CDialog&, const DialogTemplate&) {
    return nullptr;
}
void X11Platform::MessageBox(const std::string&, const std::string&, MessageBoxIcon) {}
