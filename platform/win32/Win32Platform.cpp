#include "platform/win32/Win32Platform.h"

#include "platform/Keys.h"
#include "platform/win32/Win32DialogPeer.h"
#include "platform/win32/Win32KeyNames.h"
#include "platform/win32/Win32Outline.h"
#include "platform/win32/Win32Picker.h"
#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32WindowWatch.h"

#include <utility>

Win32Platform::Win32Platform(HINSTANCE instance) : m_instance(instance) {}

WindowId Win32Platform::GetForegroundWindow() {
    return ToWindowId(::GetForegroundWindow());
}

std::string Win32Platform::GetWindowText(WindowId window) {
    return WindowTextOf(ToHwnd(window));
}

// The key is queued as the original queues it (lParam 0: no repeat count, no scan code). A post
// fails for a window that is gone or a queue that is full.
bool Win32Platform::PostKey(WindowId window, Key key, std::string& error) {
    const WPARAM virtualKey = VirtualKeyOfKeysymName(KeysymOf(key));
    if (!IsWindow(ToHwnd(window))) {
        error = kTargetGoneError; // the same words as a grab of a gone window
        return false;
    }
    if (PostMessageA(ToHwnd(window), WM_KEYDOWN, virtualKey, 0) == 0) {
        error = LastErrorReason("PostMessage");
        return false;
    }
    return true;
}

// Every window of this process is ours: the main window, the configuration dialog, and the
// message boxes the system makes for us.
bool Win32Platform::IsOwnWindow(WindowId window) {
    DWORD process = 0;
    return GetWindowThreadProcessId(ToHwnd(window), &process) != 0 &&
           process == GetCurrentProcessId();
}

bool Win32Platform::GrabWindowPixels(WindowId window, int x, int y, int w, int h,
                                     ScreenBitmap& frame, std::string& error) {
    return m_grabber.Grab(ToHwnd(window), x, y, w, h, frame, error);
}

std::unique_ptr<IWindowWatch> Win32Platform::WatchWindow(WindowId window, const WatchArea& area,
                                                         WindowChanged changed) {
    return Win32WindowWatch::Start(ToHwnd(window), area, std::move(changed));
}

bool Win32Platform::PickDrag(PickedDrag& drag, std::string& error) {
    return Win32Picker(m_instance).Pick(drag, error);
}

// The outer rectangle's corner is the origin GetWindowDC, and so every grab, counts from.
std::unique_ptr<IOutline> Win32Platform::ShowOutline(WindowId window, int x, int y, int w, int h) {
    RECT outer{};
    if (!IsWindow(ToHwnd(window)) || !::GetWindowRect(ToHwnd(window), &outer)) {
        return nullptr;
    }
    auto outline = std::make_unique<Win32Outline>(m_instance);
    if (!outline->Place(static_cast<long>(outer.left) + x, static_cast<long>(outer.top) + y, w,
                        h)) {
        return nullptr;
    }
    return outline;
}

namespace {
struct ForeignSearch {
    Win32Platform* platform;
    HWND found = nullptr;
};

// EnumWindows goes from the top of the Z order down.
BOOL CALLBACK TakeFirstForeign(HWND window, LPARAM lParam) {
    auto& search = *reinterpret_cast<ForeignSearch*>(lParam);
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    const bool clickThrough =
        (exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT);
    RECT rect{};
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    const std::string className = name;
    if (!IsWindowVisible(window) || IsIconic(window) || clickThrough ||
        !::GetWindowRect(window, &rect) || rect.right <= rect.left || rect.bottom <= rect.top ||
        search.platform->IsOwnWindow(Win32Platform::ToWindowId(window)) ||
        className == "Shell_TrayWnd" || className == "Progman" || className == "WorkerW") {
        return TRUE;
    }
    search.found = window;
    return FALSE;
}
} // namespace

WindowId Win32Platform::GetLastForeignWindow() {
    ForeignSearch search{this};
    EnumWindows(&TakeFirstForeign, reinterpret_cast<LPARAM>(&search));
    return ToWindowId(search.found);
}

std::string Win32Platform::TextToUtf8(const std::string& text) {
    return AnsiToUtf8(text);
}

std::string Win32Platform::GetModuleFileName() {
    return ModuleFileName();
}

std::string Win32Platform::GetCurrentDirectory() {
    return CurrentDirectory();
}

std::unique_ptr<IDialogPeer> Win32Platform::CreateDialogPeer(CDialog& owner,
                                                             const DialogTemplate& dialog) {
    return std::make_unique<Win32DialogPeer>(owner, dialog, m_instance);
}

// Owned by our active window, so that it stays above it; the modal loop inside MessageBoxA
// dispatches the timers of every window of the thread.
void Win32Platform::MessageBox(const std::string& text, const std::string& caption,
                               MessageBoxIcon icon) {
    const UINT type = MB_OK | (icon == MessageBoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION);
    MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), type);
}
