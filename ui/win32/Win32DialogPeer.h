// One of our own dialogs as a real Win32 dialog: built by the dialog manager from an in-memory
// template made of the template in res/, run by DialogBoxIndirectParamA, whose modal loop also
// dispatches the WM_TIMER of every other window of the thread.
#pragma once

#include "ui/win32/Win32UiApi.h"

#include <string>
#include <vector>

#include "base/win32/Win32Handles.h"
#include "ui/Dialog.h"
#include "ui/DialogPeer.h"

class Win32DialogPeer : public IDialogPeer {
public:
    Win32DialogPeer(CDialog& owner, const DialogTemplate& dialog, HINSTANCE instance);
    ~Win32DialogPeer() override;
    Win32DialogPeer(const Win32DialogPeer&) = delete;
    Win32DialogPeer& operator=(const Win32DialogPeer&) = delete;

    // IDialogPeer
    int RunModal() override;
    void EndModal(int result) override;
    void SetCaption(const std::string& text) override;
    std::string GetCaption() const override;
    void SetItemText(int controlId, const std::string& text) override;
    std::string GetItemText(int controlId) const override;
    void SetCheck(int controlId, bool checked) override;
    bool GetCheck(int controlId) const override;
    void EnableItem(int controlId, bool enabled) override;
    void AddListItem(int controlId, const std::string& text) override;
    void SetListSelection(int controlId, int index) override;
    int GetListSelection(int controlId) const override;
    Rect GetWindowRect() const override;
    Rect GetClientRect() const override;
    void MoveWindow(const Rect& outer, bool repaint) override;
    CollapseHeights GetCollapseHeights() const override;
    void ShowWindow(bool visible) override;
    void ModifyStyle(std::uint32_t remove, std::uint32_t add) override;
    void ModifyStyleEx(std::uint32_t remove, std::uint32_t add) override;
    void SetIcon(const IconImage& icon, bool big) override;
    void SetTimer(unsigned id, int periodMs) override;
    void KillTimer(unsigned id) override;
    void DefaultSysCommand(unsigned command) override;
    WindowId GetWindowId() const override;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnSysCommand(WPARAM wParam, LPARAM lParam);
    HWND OwnerWindow() const;
    void KeepOnTopWhenSysModal();
    void CentreOnPointerWhenAsked();

    CDialog& m_owner;
    const DialogTemplate& m_template;
    HINSTANCE m_instance;
    std::vector<WORD> m_words; // the DLGTEMPLATE
    HWND m_hwnd = nullptr;
    IconHandle m_bigIcon;
    IconHandle m_smallIcon;

    // The system command being handled, and whether the program asked for its default handling.
    unsigned m_sysCommand = 0;
    bool m_sysCommandDefault = false;
};
