// <windows.h> as the Windows faces include it. The layers name some of their own things as Win32
// does (CWnd::GetWindowText, IUi::MessageBox), which <windows.h> defines as A/W function-name
// macros: those are removed (the faces call the A functions by their full names). Constants
// with Win32's names (ui/Wnd.h: SC_MAXIMIZE, IDOK; imaging/Dib.h: BI_RGB) must be declared
// before this header, so that the macros with the same values cannot break them: the UI face
// includes ui/win32/Win32UiApi.h instead.
#pragma once

#include <windows.h>

#undef GetCurrentDirectory
#undef GetDlgItemText
#undef GetModuleFileName
#undef GetWindowText
#undef MessageBox
#undef SetDlgItemText
#undef SetWindowText
