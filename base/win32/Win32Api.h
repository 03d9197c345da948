// <windows.h> as the backend includes it. The platform layer names some of its own things as
// Win32 does (CWnd::GetWindowText, IPlatform::MessageBox, SC_MAXIMIZE, IDOK), which <windows.h>
// defines as macros: the constants are declared first, so that the macros with the same values
// cannot break them, and the A/W function-name macros are removed (the backend calls the A
// functions by their full names). imaging/Dib.h's BI_RGB must come before this header too.
#pragma once

#include "ui/Wnd.h"

#include <windows.h>

#undef GetCurrentDirectory
#undef GetDlgItemText
#undef GetModuleFileName
#undef GetWindowText
#undef MessageBox
#undef SetDlgItemText
#undef SetWindowText
