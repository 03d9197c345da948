// window-layout.exe TITLE: where the top-level window with exactly this title and its controls
// lie on the screen, as the system itself laid them out. TITLE "#N" names the window by its X
// window N instead, for a window whose title changes while it is asked about. Tests under Wine
// click controls by these places instead of recomputing dialog units and frame sizes. Prints to
// stdout:
//
//   window X Y W H           the outer rectangle
//   client X Y W H           the client area
//   control ID X Y W H TEXT  one line per child window, in the system's order (its text as
//                            the control gives it now; line breaks as \n, backslashes as \\)
//   foreground 1             when the window is the foreground window (0 when it is not)
//
// Exit status 0, or 1 when there is no such window, 2 on a usage error.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void PrintRect(const char* what, const RECT& r) {
    std::printf("%s %ld %ld %ld %ld\n", what, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// One line a control: a line break is written as \n, a backslash as \\; CR is left out.
std::string Escaped(const char* text) {
    std::string out;
    for (; *text != '\0'; ++text) {
        if (*text == '\n') {
            out += "\\n";
        } else if (*text == '\\') {
            out += "\\\\";
        } else if (*text != '\r') {
            out += *text;
        }
    }
    return out;
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    RECT r;
    if (!GetWindowRect(control, &r)) {
        return TRUE;
    }
    // WM_GETTEXT, not GetWindowText: another process's edit gives its current text only so.
    char text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    std::printf("control %d %ld %ld %ld %ld %s\n", GetDlgCtrlID(control), r.left, r.top,
                r.right - r.left, r.bottom - r.top, Escaped(text).c_str());
    return TRUE;
}

// Wine keeps a window's X window in this property of the window.
struct ByXWindow {
    std::uintptr_t xWindow = 0;
    HWND found = nullptr;
};

BOOL CALLBACK MatchXWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ByXWindow*>(param);
    const auto held = reinterpret_cast<std::uintptr_t>(GetPropA(window, "__wine_x11_whole_window"));
    if (held != 0 && held == search->xWindow) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindByName(const char* name) {
    if (name[0] != '#') {
        return FindWindowA(nullptr, name);
    }
    ByXWindow search{static_cast<std::uintptr_t>(std::strtoull(name + 1, nullptr, 10))};
    EnumWindows(&MatchXWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argc != 2) {
        std::fputs("usage: window-layout TITLE\n", stderr);
        return 2;
    }
    HWND window = FindByName(__argv[1]);
    RECT outer;
    RECT client;
    POINT origin{0, 0};
    if (window == nullptr || !GetWindowRect(window, &outer) || !GetClientRect(window, &client) ||
        !ClientToScreen(window, &origin)) {
        std::fprintf(stderr, "window-layout: no window \"%s\"\n", __argv[1]);
        return 1;
    }
    PrintRect("window", outer);
    OffsetRect(&client, origin.x, origin.y);
    PrintRect("client", client);
    EnumChildWindows(window, &PrintControl, 0);
    std::printf("foreground %d\n", GetForegroundWindow() == window ? 1 : 0);
    std::fflush(stdout);
    return 0;
}
