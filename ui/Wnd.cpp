/*
 * Forwards window operations to the attached peer and keeps track of the system command being
 * handled. The peer pointer is tested in each call, because it is null while no window exists. A
 * system command enters through DispatchSysCommand, reaches the virtual OnSysCommand, and goes on
 * to the peer if the handler calls Default.
 */
#include "ui/Wnd.h"

void CWnd::SetWindowText(const std::string& text) {
    if (m_peer != nullptr) {
        m_peer->SetCaption(text);
    }
}

std::string CWnd::GetWindowText() const {
    return m_peer != nullptr ? m_peer->GetCaption() : "";
}

// Text set while there is no peer is dropped, not kept for later, so initial values belong in
// OnInitDialog, when the window has been built.
void CWnd::SetDlgItemText(int controlId, const std::string& text) {
    if (m_peer != nullptr) {
        m_peer->SetItemText(controlId, text);
    }
}

std::string CWnd::GetDlgItemText(int controlId) const {
    return m_peer != nullptr ? m_peer->GetItemText(controlId) : "";
}

void CWnd::CheckDlgButton(int controlId, bool checked) {
    if (m_peer != nullptr) {
        m_peer->SetCheck(controlId, checked);
    }
}

void CWnd::EnableDlgItem(int controlId, bool enabled) {
    if (m_peer != nullptr) {
        m_peer->EnableItem(controlId, enabled);
    }
}

bool CWnd::IsDlgButtonChecked(int controlId) const {
    return m_peer != nullptr && m_peer->GetCheck(controlId);
}

void CWnd::AddListItem(int controlId, const std::string& text) {
    if (m_peer != nullptr) {
        m_peer->AddListItem(controlId, text);
    }
}

void CWnd::SetListSelection(int controlId, int index) {
    if (m_peer != nullptr) {
        m_peer->SetListSelection(controlId, index);
    }
}

int CWnd::GetListSelection(int controlId) const {
    return m_peer != nullptr ? m_peer->GetListSelection(controlId) : -1;
}

Rect CWnd::GetWindowRect() const {
    return m_peer != nullptr ? m_peer->GetWindowRect() : Rect{};
}

Rect CWnd::GetClientRect() const {
    return m_peer != nullptr ? m_peer->GetClientRect() : Rect{};
}

// Without a peer the struct's own defaults apply, 21 collapsed and 45 expanded.
CollapseHeights CWnd::GetCollapseHeights() const {
    return m_peer != nullptr ? m_peer->GetCollapseHeights() : CollapseHeights{};
}

void CWnd::MoveWindow(const Rect& outer, bool repaint) {
    if (m_peer != nullptr) {
        m_peer->MoveWindow(outer, repaint);
    }
}

void CWnd::ShowWindow(bool visible) {
    if (m_peer != nullptr) {
        m_peer->ShowWindow(visible);
    }
}

void CWnd::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
    if (m_peer != nullptr) {
        m_peer->ModifyStyle(remove, add);
    }
}

void CWnd::ModifyStyleEx(std::uint32_t remove, std::uint32_t add) {
    if (m_peer != nullptr) {
        m_peer->ModifyStyleEx(remove, add);
    }
}

void CWnd::SetIcon(const IconImage& icon, bool big) {
    if (m_peer != nullptr) {
        m_peer->SetIcon(icon, big);
    }
}

void CWnd::SetTimer(unsigned id, int periodMs) {
    constexpr int kShortestPeriodMs = 10;
    if (m_peer != nullptr) {
        // Zero and negative periods are raised to 10 as well.
        m_peer->SetTimer(id, periodMs < kShortestPeriodMs ? kShortestPeriodMs : periodMs);
    }
}

void CWnd::KillTimer(unsigned id) {
    if (m_peer != nullptr) {
        m_peer->KillTimer(id);
    }
}

WindowId CWnd::GetSafeHwnd() const {
    return m_peer != nullptr ? m_peer->GetWindowId() : kNoWindow;
}

void CWnd::OnSysCommand(unsigned command, long param) {
    (void)command;
    (void)param;
    // Default takes the command from m_currentSysCommand, so the parameters are not needed here.
    Default();
}

void CWnd::DispatchSysCommand(unsigned command, long param) {
    // A handler may dispatch another command before it returns. If SC_CLOSE is dispatched inside
    // SC_MOVE, the saved value makes SC_MOVE current again afterwards, and a later Default
    // completes the right command.
    const unsigned outer = m_currentSysCommand;
    m_currentSysCommand = command;
    OnSysCommand(command, param);
    // This writes to the object after the handler has returned, so a handler must not destroy its
    // own window object.
    m_currentSysCommand = outer;
}

void CWnd::Default() {
    // Zero means that no system command is in progress; Default called from a timer handler, for
    // example, then does nothing.
    if (m_peer != nullptr && m_currentSysCommand != 0) {
        m_peer->DefaultSysCommand(m_currentSysCommand);
    }
}
