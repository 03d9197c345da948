// <windows.h> as the UI face includes it: the layer's own constants that Win32 also names
// (ui/Wnd.h: SC_MAXIMIZE, IDOK) are declared first, so that the macros with the same values
// cannot break them.
#pragma once

#include "ui/Wnd.h"

#include "base/win32/Win32Api.h"
