// CWnd: one of our own windows, as the program sees it. The operations forward to the backend's
// peer while the window exists and do nothing (or return empty values) before and after.
#pragma once

#include <cstdint>
#include <string>

#include "base/Types.h"
#include "ui/DialogPeer.h"
#include "ui/Icon.h"

// System command ids (WM_SYSCOMMAND).
constexpr unsigned SC_SIZE = 0xF000;
constexpr unsigned SC_MOVE = 0xF010;
constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_MAXIMIZE = 0xF030;
constexpr unsigned SC_CLOSE = 0xF060;
constexpr unsigned HTCAPTION = 2;
// A double-click on a caption arrives as SC_MAXIMIZE plus the caption's hit-test code (0xF032).
constexpr unsigned SC_CAPTION_DOUBLECLICK = SC_MAXIMIZE + HTCAPTION;

// Command ids every dialog knows.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

class CWnd {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    virtual ~CWnd() = default;

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void SetDlgItemText(int controlId, const std::string& text);
    std::string GetDlgItemText(int controlId) const;
    void CheckDlgButton(int controlId, bool checked);         // BM_SETCHECK
    bool IsDlgButtonChecked(int controlId) const;             // BM_GETCHECK
    void EnableDlgItem(int controlId, bool enabled);          // EnableWindow
    void AddListItem(int controlId, const std::string& text); // CB_ADDSTRING
    void SetListSelection(int controlId, int index);          // CB_SETCURSEL
    int GetListSelection(int controlId) const;                // CB_GETCURSEL: -1 for none
    Rect GetWindowRect() const;
    Rect GetClientRect() const;
    void MoveWindow(const Rect& outer, bool repaint = true);
    CollapseHeights GetCollapseHeights() const;
    void ShowWindow(bool visible);
    void ModifyStyle(std::uint32_t remove, std::uint32_t add);
    void ModifyStyleEx(std::uint32_t remove, std::uint32_t add);
    void SetIcon(const IconImage& icon, bool big);
    // Periods below 10 ms run at 10 ms, the shortest a window timer takes (USER_TIMER_MINIMUM).
    void SetTimer(unsigned id, int periodMs);
    void KillTimer(unsigned id);
    WindowId GetSafeHwnd() const;

    // Events. Backends deliver system commands through DispatchSysCommand, so that Default()
    // inside a handler knows which command it completes.
    virtual void OnTimer(unsigned id) { (void)id; }
    virtual void OnSysCommand(unsigned command, long param);
    void DispatchSysCommand(unsigned command, long param);

    // The peer that gives this window its existence; set while the window is on screen.
    void AttachPeer(IDialogPeer* peer) { m_peer = peer; }
    IDialogPeer* Peer() const { return m_peer; }

protected:
    // The default handling of the system command being processed.
    void Default();

private:
    IDialogPeer* m_peer = nullptr;
    unsigned m_currentSysCommand = 0;
};
