// The system's message for a Win32 error code, for the Windows build's file layer and backend.
#pragma once

#include <string>

// "Invalid window handle." for ERROR_INVALID_WINDOW_HANDLE, without the line end; "error N" when
// the system has no message for the code. (unsigned long is DWORD.)
std::string SystemMessage(unsigned long code);
