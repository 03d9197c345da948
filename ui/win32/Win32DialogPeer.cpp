#include "ui/win32/Win32DialogPeer.h"

#include <algorithm>

#include "base/win32/Win32Handles.h"
#include "base/win32/Win32Text.h"
#include "ui/win32/Win32DialogTemplate.h"
#include "ui/win32/Win32Icon.h"

namespace {
// A dialog procedure returns a message's result through DWLP_MSGRESULT.
INT_PTR Handled(HWND hwnd, LRESULT result) {
    SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}
} // namespace

Win32DialogPeer::Win32DialogPeer(CDialog& owner, const DialogTemplate& dialog, HINSTANCE instance)
    : m_owner(owner), m_template(dialog), m_instance(instance),
      m_words(BuildDialogTemplate(dialog)) {}

// The window is gone by now (DialogBoxIndirectParamA destroys it), so the icons it used can go.
Win32DialogPeer::~Win32DialogPeer() = default;

HWND Win32DialogPeer::OwnerWindow() const {
    const CWnd* owner = m_owner.OwnerWindow();
    return owner != nullptr ? ToHwnd(owner->GetSafeHwnd()) : nullptr;
}

int Win32DialogPeer::RunModal() {
    const INT_PTR result =
        DialogBoxIndirectParamA(m_instance, reinterpret_cast<LPCDLGTEMPLATEA>(m_words.data()),
                                OwnerWindow(), &DialogProc, reinterpret_cast<LPARAM>(this));
    m_hwnd = nullptr;
    return static_cast<int>(result);
}

INT_PTR CALLBACK Win32DialogPeer::DialogProc(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* peer = reinterpret_cast<Win32DialogPeer*>(lParam);
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        peer->m_hwnd = hwnd;
        peer->KeepOnTopWhenSysModal();
        peer->CentreOnPointerWhenAsked();
        return peer->m_owner.OnInitDialog() ? TRUE : FALSE;
    }
    // Messages before WM_INITDIALOG (WM_SETFONT, creation) go to the system's defaults.
    auto* peer = reinterpret_cast<Win32DialogPeer*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    if (peer == nullptr || peer->m_hwnd != hwnd) {
        return FALSE;
    }
    return peer->OnMessage(message, wParam, lParam);
}

// DS_SYSMODAL makes Windows create the dialog topmost; Wine ignores the style, so the window is
// put on top here when the system left it below.
void Win32DialogPeer::KeepOnTopWhenSysModal() {
    if ((m_template.style & DS_SYSMODAL) != 0 &&
        (GetWindowLongA(m_hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0) {
        SetWindowPos(m_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Windows opens a DS_CENTERMOUSE dialog centred on the pointer and inside the monitor's work
// area; Wine puts its top-left corner at the pointer. Placed here the same way on both.
void Win32DialogPeer::CentreOnPointerWhenAsked() {
    POINT pointer{};
    RECT window{};
    if ((m_template.style & DS_CENTERMOUSE) == 0 || !GetCursorPos(&pointer) ||
        !::GetWindowRect(m_hwnd, &window)) {
        return;
    }
    const int w = window.right - window.left;
    const int h = window.bottom - window.top;
    int x = pointer.x - w / 2;
    int y = pointer.y - h / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoA(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - w));
        y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - h));
    }
    SetWindowPos(m_hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR Win32DialogPeer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Clicks, and IDOK / IDCANCEL from Enter, Escape and the close box; edits' notifications
        // are not the program's business.
        if (HIWORD(wParam) == BN_CLICKED) {
            m_owner.OnCommand(static_cast<short>(LOWORD(wParam)));
            return TRUE;
        }
        return FALSE;
    case WM_TIMER:
        m_owner.OnTimer(static_cast<unsigned>(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam, lParam);
    case WM_NCLBUTTONDBLCLK:
        // Windows reports a double-click on the caption of a window with a maximize box as
        // SC_MAXIMIZE plus HTCAPTION; Wine sends a plain SC_MAXIMIZE, so it is said here for both.
        if (wParam == HTCAPTION && (GetWindowLongA(m_hwnd, GWL_STYLE) & WS_MAXIMIZEBOX) != 0 &&
            !::IsIconic(m_hwnd)) {
            SendMessageA(m_hwnd, WM_SYSCOMMAND, SC_CAPTION_DOUBLECLICK, lParam);
            return Handled(m_hwnd, 0);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// The program's handler runs first; when it asks for the default handling (CWnd::Default), the
// dialog procedure says "not handled" and the system's default window procedure completes it.
INT_PTR Win32DialogPeer::OnSysCommand(WPARAM wParam, LPARAM lParam) {
    const unsigned outerCommand = m_sysCommand;
    const bool outerDefault = m_sysCommandDefault;
    m_sysCommand = static_cast<unsigned>(wParam);
    m_sysCommandDefault = false;
    m_owner.DispatchSysCommand(static_cast<unsigned>(wParam), static_cast<long>(lParam));
    const bool wantsDefault = m_sysCommandDefault;
    m_sysCommand = outerCommand;
    m_sysCommandDefault = outerDefault;
    return wantsDefault ? FALSE : Handled(m_hwnd, 0);
}

void Win32DialogPeer::DefaultSysCommand(unsigned command) {
    if (m_hwnd == nullptr) {
        return;
    }
    if (m_sysCommand != 0 && command == m_sysCommand) {
        m_sysCommandDefault = true;
        return;
    }
    DefWindowProcA(m_hwnd, WM_SYSCOMMAND, command, 0);
}

void Win32DialogPeer::EndModal(int result) {
    if (m_hwnd != nullptr) {
        EndDialog(m_hwnd, result);
    }
}

// Captions are UTF-8 (they show targets' titles and the run's words); item texts are in the code
// page, as the paths and config.txt they hold.
void Win32DialogPeer::SetCaption(const std::string& text) {
    if (m_hwnd != nullptr) {
        SetWindowTextW(m_hwnd, Utf8ToWide(text).c_str());
    }
}

std::string Win32DialogPeer::GetCaption() const {
    return m_hwnd != nullptr ? WindowTitleUtf8Of(m_hwnd) : std::string();
}

void Win32DialogPeer::SetItemText(int controlId, const std::string& text) {
    if (m_hwnd != nullptr) {
        SetDlgItemTextA(m_hwnd, controlId, text.c_str());
    }
}

std::string Win32DialogPeer::GetItemText(int controlId) const {
    if (m_hwnd == nullptr) {
        return {};
    }
    const HWND item = GetDlgItem(m_hwnd, controlId);
    return item != nullptr ? WindowTextOf(item) : std::string();
}

void Win32DialogPeer::SetCheck(int controlId, bool checked) {
    if (m_hwnd != nullptr) {
        SendDlgItemMessageA(m_hwnd, controlId, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED,
                            0);
    }
}

void Win32DialogPeer::EnableItem(int controlId, bool enabled) {
    if (m_hwnd != nullptr) {
        if (const HWND item = GetDlgItem(m_hwnd, controlId)) {
            EnableWindow(item, enabled ? TRUE : FALSE);
        }
    }
}

bool Win32DialogPeer::GetCheck(int controlId) const {
    return m_hwnd != nullptr &&
           SendDlgItemMessageA(m_hwnd, controlId, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32DialogPeer::AddListItem(int controlId, const std::string& text) {
    if (m_hwnd != nullptr) {
        SendDlgItemMessageA(m_hwnd, controlId, CB_ADDSTRING, 0,
                            reinterpret_cast<LPARAM>(text.c_str()));
    }
}

// An index past the items chooses none, as Windows documents it; Wine would keep the old one.
void Win32DialogPeer::SetListSelection(int controlId, int index) {
    if (m_hwnd == nullptr) {
        return;
    }
    const LRESULT count = SendDlgItemMessageA(m_hwnd, controlId, CB_GETCOUNT, 0, 0);
    const int chosen = index >= 0 && index < count ? index : -1;
    SendDlgItemMessageA(m_hwnd, controlId, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

// CB_ERR, for a list with nothing chosen, is -1 already.
int Win32DialogPeer::GetListSelection(int controlId) const {
    return m_hwnd != nullptr
               ? static_cast<int>(SendDlgItemMessageA(m_hwnd, controlId, CB_GETCURSEL, 0, 0))
               : -1;
}

Rect Win32DialogPeer::GetWindowRect() const {
    RECT r{};
    if (m_hwnd == nullptr || !::GetWindowRect(m_hwnd, &r)) {
        return {};
    }
    return {r.left, r.top, r.right, r.bottom};
}

Rect Win32DialogPeer::GetClientRect() const {
    RECT r{};
    if (m_hwnd == nullptr || !::GetClientRect(m_hwnd, &r)) {
        return {};
    }
    return {r.left, r.top, r.right, r.bottom};
}

// The caption and frame as the system draws them at the window's DPI (at 150 % they are half as
// tall again as at 96 dpi), and the template's client height in the dialog's own font.
CollapseHeights Win32DialogPeer::GetCollapseHeights() const {
    if (m_hwnd == nullptr) {
        return {};
    }
    const UINT dpi = GetDpiForWindow(m_hwnd);
    RECT frame{};
    const auto style = static_cast<DWORD>(GetWindowLongA(m_hwnd, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongA(m_hwnd, GWL_EXSTYLE));
    RECT client{0, 0, 0, m_template.cy};
    if (dpi == 0 || !AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi) ||
        !MapDialogRect(m_hwnd, &client)) {
        return {};
    }
    const int caption = static_cast<int>(frame.bottom - frame.top);
    return {caption, caption + static_cast<int>(client.bottom)};
}

void Win32DialogPeer::MoveWindow(const Rect& outer, bool repaint) {
    if (m_hwnd != nullptr) {
        ::MoveWindow(m_hwnd, outer.left, outer.top, outer.Width(), outer.Height(),
                     repaint ? TRUE : FALSE);
    }
}

// Shown again, the dialog takes the focus back, as it had it before it stepped aside.
void Win32DialogPeer::ShowWindow(bool visible) {
    if (m_hwnd == nullptr) {
        return;
    }
    ::ShowWindow(m_hwnd, visible ? SW_SHOW : SW_HIDE);
    if (visible) {
        SetForegroundWindow(m_hwnd);
    }
}

// As the framework does without flags: the bits change, the frame is not recomputed. A top-level
// window never takes WS_CHILD (the main window asks for it): the system would then treat it as a
// child of the desktop, and under Wine dragging its caption throws it off the screen.
void Win32DialogPeer::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
    if (m_hwnd != nullptr) {
        const auto style = static_cast<std::uint32_t>(GetWindowLongA(m_hwnd, GWL_STYLE));
        std::uint32_t changed = (style & ~remove) | add;
        if ((style & WS_CHILD) == 0) {
            changed &= ~static_cast<std::uint32_t>(WS_CHILD);
        }
        SetWindowLongA(m_hwnd, GWL_STYLE, static_cast<LONG>(changed));
    }
}

void Win32DialogPeer::ModifyStyleEx(std::uint32_t remove, std::uint32_t add) {
    if (m_hwnd != nullptr) {
        const auto style = static_cast<std::uint32_t>(GetWindowLongA(m_hwnd, GWL_EXSTYLE));
        SetWindowLongA(m_hwnd, GWL_EXSTYLE, static_cast<LONG>((style & ~remove) | add));
    }
}

void Win32DialogPeer::SetIcon(const IconImage& icon, bool big) {
    if (m_hwnd == nullptr) {
        return;
    }
    IconHandle made = CreateIconFromImage(icon);
    if (!made) {
        return;
    }
    SendMessageA(m_hwnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL,
                 reinterpret_cast<LPARAM>(made.get()));
    // The window only refers to the icon: the one it used before may go now.
    (big ? m_bigIcon : m_smallIcon) = std::move(made);
}

void Win32DialogPeer::SetTimer(unsigned id, int periodMs) {
    if (m_hwnd != nullptr) {
        ::SetTimer(m_hwnd, id, static_cast<UINT>(periodMs), nullptr);
    }
}

void Win32DialogPeer::KillTimer(unsigned id) {
    if (m_hwnd != nullptr) {
        ::KillTimer(m_hwnd, id);
    }
}

WindowId Win32DialogPeer::GetWindowId() const {
    return ToWindowId(m_hwnd);
}
