// The window classes of the backend's own helper windows (the pick's cover, the outline),
// registered the first time one is made.
#pragma once

#include "base/win32/Win32Api.h"

// False when the class could not be registered (GetLastError says why).
bool RegisterWindowClassOnce(HINSTANCE instance, const char* name, WNDPROC procedure,
                             HCURSOR cursor = nullptr);
