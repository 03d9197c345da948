// Texts from the system: error messages, window titles, paths, each whole whatever its length.
#pragma once

#include "base/win32/Win32Api.h"

#include <string>

#include "base/Win32SystemMessage.h"

// What failed and why: the message for GetLastError, or "<what> failed" when the call left no
// error code (GDI calls often do not).
std::string LastErrorReason(const char* what);

// The window's whole title in the ANSI code page (our own dialogs' texts, which paths and
// config.txt share); empty for a window that does not exist.
std::string WindowTextOf(HWND window);

// The window's whole title in UTF-8, every character kept whatever the code page; empty for a
// window that does not exist.
std::string WindowTitleUtf8Of(HWND window);

// Between UTF-16 and UTF-8; a text that cannot be converted comes back empty.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

// Text in the ANSI code page as UTF-8; a text that cannot be converted comes back as it is.
std::string AnsiToUtf8(const std::string& text);

std::string ModuleFileName();
std::string CurrentDirectory();
