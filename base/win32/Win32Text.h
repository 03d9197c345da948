// Texts from the system: error messages, window titles, paths, each whole whatever its length.
#pragma once

#include "base/win32/Win32Api.h"

#include <string>

#include "base/Win32SystemMessage.h"

// What failed and why: the message for GetLastError, or "<what> failed" when the call left no
// error code (GDI calls often do not).
std::string LastErrorReason(const char* what);

// The window's whole title; empty for a window that does not exist.
std::string WindowTextOf(HWND window);

// Text in the ANSI code page as UTF-8; a text that cannot be converted comes back as it is.
std::string AnsiToUtf8(const std::string& text);

std::string ModuleFileName();
std::string CurrentDirectory();
