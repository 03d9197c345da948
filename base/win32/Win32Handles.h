// Owners of the Win32 handles the faces make: each gives its handle back the way the system
// asks for that kind, on every path.
#pragma once

#include "base/win32/Win32Api.h"

#include <cstdint>
#include <memory>
#include <type_traits>

#include "base/Types.h"

// A window as the layers name it (WindowId), and back.
inline HWND ToHwnd(WindowId window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}
inline WindowId ToWindowId(HWND window) {
    return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
}

struct MemoryDcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, MemoryDcDeleter>;

struct GdiObjectDeleter {
    void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;
using PaletteHandle = std::unique_ptr<std::remove_pointer_t<HPALETTE>, GdiObjectDeleter>;

struct IconDeleter {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconDeleter>;

// A drawing context of a window (GetWindowDC) or of the screen (GetDC with no window).
class WindowDc {
public:
    explicit WindowDc(HWND window, bool wholeWindow)
        : m_window(window), m_dc(wholeWindow ? GetWindowDC(window) : GetDC(window)) {}
    ~WindowDc() {
        if (m_dc != nullptr) {
            ReleaseDC(m_window, m_dc);
        }
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// An object selected into a context until the end of the scope.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
    ~SelectedObject() {
        if (Ok()) {
            SelectObject(m_dc, m_previous);
        }
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

    bool Ok() const { return m_previous != nullptr && m_previous != HGDI_ERROR; }

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// A palette selected into a context (not forced into the background) and realised, until the
// end of the scope.
class SelectedPalette {
public:
    SelectedPalette(HDC dc, HPALETTE palette)
        : m_dc(dc), m_previous(SelectPalette(dc, palette, FALSE)) {
        if (m_previous != nullptr) {
            RealizePalette(dc);
        }
    }
    ~SelectedPalette() {
        if (m_previous != nullptr) {
            SelectPalette(m_dc, m_previous, FALSE);
        }
    }
    SelectedPalette(const SelectedPalette&) = delete;
    SelectedPalette& operator=(const SelectedPalette&) = delete;

private:
    HDC m_dc;
    HPALETTE m_previous;
};
