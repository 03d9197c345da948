/*
 * Copies the virtual screen into a bitmap, covers the screen with a window showing that bitmap and
 * runs a message loop until the user has finished a drag, cancelled it or lost the mouse.
 * PickWindowProc turns mouse and keyboard messages into Press, Follow, Release and Cancel on one
 * PickState, whose done ends the loop and whose picked becomes the result. Points stay in screen
 * coordinates until Release makes them relative to the window found by Press. The snapshot must be
 * taken before the cover shows and must outlive it, since WM_PAINT copies from it.
 */
#include "desktop/win32/Win32Picker.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/win32/Win32Handles.h"
#include "base/win32/Win32Text.h"
#include "desktop/win32/Win32Outline.h"
#include "desktop/win32/Win32WindowClass.h"

namespace {
const char kClassName[] = "LayercopierPick";
// Never shown as a caption; tells a task list (and a test) what the covering window is.
const char kTitle[] = "Layercopier: drag over the window to capture";

// What one pick knows while it runs; the window's procedure reaches it through GWLP_USERDATA.
struct PickState {
    HINSTANCE instance = nullptr;
    POINT screenOrigin{}; // the virtual screen's top-left corner
    // Borrowed from Pick, which keeps the context and its bitmap alive longer than the window.
    HDC snapshot = nullptr;
    int width = 0, height = 0;
    std::unique_ptr<Win32Outline> outline;

    bool done = false;
    bool picked = false;
    bool pressed = false;
    POINT press{};
    HWND target = nullptr;
    RECT targetRect{};
    PickedDrag* drag = nullptr;

    void Press(HWND covering, POINT at);
    void Follow(POINT at);
    void Release(POINT at);
    void Cancel() { done = true; }
};

bool IsDesktop(HWND window) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    const std::string className = name;
    return window == GetDesktopWindow() || className == "Progman" || className == "WorkerW";
}

void PickState::Press(HWND covering, POINT at) {
    pressed = true;
    press = at;
    // Click-through for this one question, so that the answer is the window beneath.
    const LONG exStyle = GetWindowLongA(covering, GWL_EXSTYLE);
    SetWindowLongA(covering, GWL_EXSTYLE, exStyle | WS_EX_TRANSPARENT);
    // Asked before the outline exists; the style is put back straight after, so that the cover
    // takes the mouse again.
    target = TopLevelWindowAt(at);
    SetWindowLongA(covering, GWL_EXSTYLE, exStyle);
    // The window may have closed since: without a rectangle to measure from, the press counts as
    // on no window.
    if (target != nullptr && !::GetWindowRect(target, &targetRect)) {
        target = nullptr;
    }
    outline = std::make_unique<Win32Outline>(instance);
    outline->Place(at.x, at.y, 0, 0);
}

void PickState::Follow(POINT at) {
    if (pressed && outline) {
        // The drag may go in any direction: a press at (300, 200) and a pointer at (250, 260) give
        // x 250, y 200, w 50, h 60.
        outline->Place(std::min(at.x, press.x), std::min(at.y, press.y), std::abs(at.x - press.x),
                       std::abs(at.y - press.y));
    }
}

void PickState::Release(POINT at) {
    drag->window = target != nullptr ? ToWindowId(target) : kNoWindow;
    // Measured from the window's outer corner: a press at 130 over a window whose left is 100
    // gives 30, and a release to the left of the window gives a negative number. With no window
    // under the press targetRect is still zero, so these are screen coordinates.
    drag->pressX = press.x - targetRect.left;
    drag->pressY = press.y - targetRect.top;
    drag->releaseX = at.x - targetRect.left;
    drag->releaseY = at.y - targetRect.top;
    picked = true;
    done = true;
}

POINT ScreenPoint(const PickState& state, LPARAM lParam) {
    // The cover has no border and starts at screenOrigin, so client plus origin is screen: with an
    // origin of -1920, client 100 is -1820. The cast to short keeps the sign, as a captured mouse
    // can report points left of or above the window.
    return {static_cast<short>(LOWORD(lParam)) + state.screenOrigin.x,
            static_cast<short>(HIWORD(lParam)) + state.screenOrigin.y};
}

POINT CursorNow() {
    POINT point{};
    GetCursorPos(&point);
    return point;
}

LRESULT CALLBACK PickWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = reinterpret_cast<PickState*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // The state was read before WM_NCCREATE stored it, so that message still goes on to
    // DefWindowProcA, whose answer lets the creation continue.
    if (state == nullptr) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(hwnd, &paint);
        BitBlt(dc, 0, 0, state->width, state->height, state->snapshot, 0, 0, SRCCOPY);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        SetCursor(LoadCursorA(nullptr, IDC_CROSS));
        return TRUE;
    case WM_LBUTTONDOWN:
        // Enter may have pressed already: the button going down then changes nothing, and its
        // release ends the drag.
        if (!state->pressed) {
            state->Press(hwnd, ScreenPoint(*state, lParam));
        }
        return 0;
    case WM_MOUSEMOVE:
        state->Follow(ScreenPoint(*state, lParam));
        return 0;
    case WM_LBUTTONUP:
        // A button that was down before the pick began gives a release without a press.
        if (state->pressed) {
            state->Release(ScreenPoint(*state, lParam));
        }
        return 0;
    case WM_RBUTTONDOWN:
        state->Cancel();
        return 0;
    case WM_KEYDOWN: {
        const POINT now = CursorNow();
        switch (wParam) {
        case VK_ESCAPE:
            state->Cancel();
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            const int dx = wParam == VK_LEFT ? -1 : wParam == VK_RIGHT ? 1 : 0;
            const int dy = wParam == VK_UP ? -1 : wParam == VK_DOWN ? 1 : 0;
            // The move this makes moves the outline.
            SetCursorPos(now.x + dx, now.y + dy);
            break;
        }
        case VK_RETURN:
            if (!state->pressed) {
                state->Press(hwnd, now);
            } else {
                state->Release(now);
            }
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse (a system dialog, a switch of task): the pick is over.
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            // The ReleaseCapture after the loop comes here too, naming no window; Cancel leaves
            // picked alone, so a finished drag still counts.
            state->Cancel();
        }
        return 0;
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

struct WindowDestroyer {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using WindowHandle = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

// The mouse held by the window until the end of the scope.
class MouseCapture {
public:
    explicit MouseCapture(HWND window) { SetCapture(window); }
    ~MouseCapture() { ReleaseCapture(); }
    MouseCapture(const MouseCapture&) = delete;
    MouseCapture& operator=(const MouseCapture&) = delete;
};
} // namespace

HWND TopLevelWindowAt(POINT point) {
    const HWND under = WindowFromPoint(point);
    const HWND top = under != nullptr ? GetAncestor(under, GA_ROOT) : nullptr;
    return top != nullptr && !IsDesktop(top) ? top : nullptr;
}

bool Win32Picker::Pick(PickedDrag& drag, std::string& error) {
    // Declared first and so destroyed last: messages sent while the window is being destroyed
    // still find it through GWLP_USERDATA.
    PickState state;
    state.instance = m_instance;
    state.drag = &drag;
    state.screenOrigin = {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN)};
    state.width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    state.height = GetSystemMetrics(SM_CYVIRTUALSCREEN);

    // What the screen shows now, for the covering window to show in its turn.
    const WindowDc screen(nullptr, false);
    const MemoryDc snapshot(screen.get() != nullptr ? CreateCompatibleDC(screen.get()) : nullptr);
    const BitmapHandle pixels(
        snapshot ? CreateCompatibleBitmap(screen.get(), state.width, state.height) : nullptr);
    if (!pixels) {
        error = LastErrorReason("CreateCompatibleBitmap");
        return false;
    }
    // Declared after both, so that it ends before them: a bitmap still selected into a context
    // cannot be deleted.
    const SelectedObject selected(snapshot.get(), pixels.get());
    if (!selected.Ok() || !BitBlt(snapshot.get(), 0, 0, state.width, state.height, screen.get(),
                                  state.screenOrigin.x, state.screenOrigin.y, SRCCOPY)) {
        error = LastErrorReason("BitBlt");
        return false;
    }
    state.snapshot = snapshot.get();

    if (!RegisterWindowClassOnce(m_instance, kClassName, &PickWindowProc,
                                 LoadCursorA(nullptr, IDC_CROSS))) {
        error = LastErrorReason("RegisterClass");
        return false;
    }
    // Layered (fully opaque), so that it can be made click-through for WindowFromPoint.
    const WindowHandle covering(CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_LAYERED,
                                                kClassName, kTitle, WS_POPUP, state.screenOrigin.x,
                                                state.screenOrigin.y, state.width, state.height,
                                                nullptr, nullptr, m_instance, &state));
    if (!covering || !SetLayeredWindowAttributes(covering.get(), 0, 255, LWA_ALPHA)) {
        error = LastErrorReason("CreateWindowEx");
        return false;
    }
    ShowWindow(covering.get(), SW_SHOW);
    UpdateWindow(covering.get());
    SetForegroundWindow(covering.get());
    SetFocus(covering.get());
    {
        const MouseCapture capture(covering.get());
        while (!state.done) {
            MSG message{};
            const BOOL got = GetMessageA(&message, covering.get(), 0, 0);
            if (got <= 0) {
                // WM_QUIT comes through the window filter as 0; -1 is a failure that left no
                // message to dispatch. Either way picked stays false.
                if (got == 0) {
                    PostQuitMessage(static_cast<int>(message.wParam)); // for the outer loop
                }
                break;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    state.outline.reset();
    // A cancelled pick returns false with drag and error as they were.
    return state.picked;
}
