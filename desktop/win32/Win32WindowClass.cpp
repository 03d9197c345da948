/*
 * Registers a window class unless the instance already has one of that name, so the procedure and
 * cursor of the first registration stay in force.
 */
#include "desktop/win32/Win32WindowClass.h"

bool RegisterWindowClassOnce(HINSTANCE instance, const char* name, WNDPROC procedure,
                             HCURSOR cursor) {
    WNDCLASSA existing{};
    if (GetClassInfoA(instance, name, &existing)) {
        return true;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = cursor;
    windowClass.lpszClassName = name;
    return RegisterClassA(&windowClass) != 0;
}
