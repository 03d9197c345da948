/*
 * Draws a frame round a screen rectangle with one popup window, made in the constructor and first
 * shown by Place. Place moves and sizes the window, cuts out its middle and then has WindowProc
 * paint it, which needs nothing but the client size. If the window could not be made, m_hwnd stays
 * null and Place returns false.
 */
#include "desktop/win32/Win32Outline.h"

#include <algorithm>

#include "desktop/win32/Win32WindowClass.h"

namespace {
const char kClassName[] = "LayercopierOutline";

// Drawing no text with ETO_OPAQUE fills the rectangle with the background colour, so there is no
// brush to create or delete.
void FillRectWith(HDC dc, RECT rect, COLORREF colour) {
    SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}
} // namespace

Win32Outline::Win32Outline(HINSTANCE instance) {
    if (!RegisterWindowClassOnce(instance, kClassName, &WindowProc)) {
        return;
    }
    m_hwnd = CreateWindowExA(
        WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE,
        kClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    // Opaque; layered only so that it can let clicks through (WS_EX_TRANSPARENT).
    if (m_hwnd != nullptr && !SetLayeredWindowAttributes(m_hwnd, 0, 255, LWA_ALPHA)) {
        DestroyWindow(m_hwnd);
        m_hwnd = nullptr;
    }
}

Win32Outline::~Win32Outline() {
    if (m_hwnd != nullptr) {
        DestroyWindow(m_hwnd);
    }
}

bool Win32Outline::Place(long x, long y, long w, long h) {
    if (m_hwnd == nullptr) {
        return false;
    }
    constexpr long t = kThickness;
    const long screenX = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const long screenY = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const long screenR = screenX + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const long screenB = screenY + GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // No edge goes more than t beyond the screen, which keeps a line that belongs off the screen
    // just out of view. On a screen from 0 to 1920, x = -50 and w = 200 give left -3 and right
    // 153; the hole then runs from 0 to 150.
    const long left = std::clamp(x - t, screenX - t, screenR);
    const long top = std::clamp(y - t, screenY - t, screenB);
    const long right = std::clamp(x + w + t, screenX, screenR + t);
    const long bottom = std::clamp(y + h + t, screenY, screenB + t);
    // An empty rectangle, as at the start of a drag, leaves no hole: the outline is a solid 6 x 6
    // square.
    const long width = std::max(right - left, 2 * t);
    const long height = std::max(bottom - top, 2 * t);
    if (!SetWindowPos(m_hwnd, HWND_TOPMOST, static_cast<int>(left), static_cast<int>(top),
                      static_cast<int>(width), static_cast<int>(height),
                      SWP_NOACTIVATE | SWP_SHOWWINDOW)) {
        return false;
    }
    // A frame with a hole: the window covers nothing of the rectangle itself. The system owns
    // the region once it is set.
    const HRGN frame = CreateRectRgn(0, 0, static_cast<int>(width), static_cast<int>(height));
    const HRGN hole = CreateRectRgn(static_cast<int>(t), static_cast<int>(t),
                                    static_cast<int>(width - t), static_cast<int>(height - t));
    if (frame == nullptr || hole == nullptr || CombineRgn(frame, frame, hole, RGN_DIFF) == ERROR ||
        SetWindowRgn(m_hwnd, frame, TRUE) == 0) {
        // The window has not taken the region on this path, so both are still ours to delete.
        DeleteObject(frame);
        DeleteObject(hole);
        return false;
    }
    DeleteObject(hole);
    InvalidateRect(m_hwnd, nullptr, FALSE);
    // Painted now: a modal loop that only takes another window's messages would not.
    UpdateWindow(m_hwnd);
    return true;
}

LRESULT CALLBACK Win32Outline::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        const HDC dc = BeginPaint(hwnd, &paint);
        RECT rect{};
        GetClientRect(hwnd, &rect);
        const COLORREF lines[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0)};
        // Each fill leaves one pixel of the one before showing, which makes three nested lines;
        // the rest of the last fill lies in the hole.
        for (const COLORREF colour : lines) {
            FillRectWith(dc, rect, colour);
            InflateRect(&rect, -1, -1);
        }
        EndPaint(hwnd, &paint);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}
