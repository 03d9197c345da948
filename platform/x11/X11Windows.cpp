/*
 * Answers each query without contacting a server: no foreground window, an empty title, and false
 * with the reason in error from Open and GrabWindowPixels.
 */
#include "platform/x11/X11Windows.h"

X11Windows::X11Windows() = default;
X11Windows::~X11Windows() = default;

bool X11Windows::Open(const char*, std::string& error) {
    error = "not implemented";
    return false;
}

WindowId X11Windows::GetForegroundWindow() { return kNoWindow; }
std::string X11Windows::GetWindowText(WindowId) { return {}; }
void X11Windows::PostKey(WindowId, Key) {}
bool X11Windows::GrabWindowPixels(WindowId, int, int, int, int, ScreenBitmap&, std::string& error) {
    error = "not implemented";
    return false;
}
