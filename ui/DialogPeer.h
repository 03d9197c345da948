// What a backend provides for one of our own dialogs while it exists on screen.
#pragma once

#include <string>

#include "base/Types.h"
#include "ui/Icon.h"

// The outer heights of a window collapsed to its caption and expanded to its caption above the
// template's whole client area. The classic figures fit a 21-pixel caption at 96 dpi: the
// caption FLTK draws for us keeps them.
struct CollapseHeights {
    int collapsed = 21;
    int expanded = 45;
};

class IDialogPeer {
public:
    virtual ~IDialogPeer() = default;

    // Builds the window from the template (hidden), calls the owner's OnInitDialog, shows it
    // and runs a nested event loop until EndModal. Returns EndModal's result. Timers of every
    // other window keep firing meanwhile.
    virtual int RunModal() = 0;
    virtual void EndModal(int result) = 0;

    // Captions are UTF-8, as the titles of other programs' windows are read.
    virtual void SetCaption(const std::string& text) = 0;
    virtual std::string GetCaption() const = 0;
    virtual void SetItemText(int controlId, const std::string& text) = 0;
    virtual std::string GetItemText(int controlId) const = 0;
    virtual void SetCheck(int controlId, bool checked) = 0;
    virtual bool GetCheck(int controlId) const = 0;
    // A disabled control shows greyed and takes no clicks or keys (EnableWindow).
    virtual void EnableItem(int controlId, bool enabled) = 0;
    // Drop-down lists: an item appended at the end (CB_ADDSTRING), the chosen item set
    // (CB_SETCURSEL; -1 for none) and read (CB_GETCURSEL; -1 when none is chosen).
    virtual void AddListItem(int controlId, const std::string& text) = 0;
    virtual void SetListSelection(int controlId, int index) = 0;
    virtual int GetListSelection(int controlId) const = 0;

    // Outer rectangle in screen pixels (our own caption included).
    virtual Rect GetWindowRect() const = 0;
    virtual Rect GetClientRect() const = 0;
    virtual void MoveWindow(const Rect& outer, bool repaint) = 0;
    // In the window's own pixels; a caption the system draws follows its metrics at the
    // window's DPI.
    virtual CollapseHeights GetCollapseHeights() const { return {}; }
    // Hides the window, or shows it again where it was (SW_HIDE, SW_SHOW); a hidden window is
    // off the screen at once.
    virtual void ShowWindow(bool visible) = 0;
    virtual void ModifyStyle(std::uint32_t remove, std::uint32_t add) = 0;
    virtual void ModifyStyleEx(std::uint32_t remove, std::uint32_t add) = 0;
    virtual void SetIcon(const IconImage& icon, bool big) = 0;

    // Window timers: after each period the owner's OnTimer(id) runs, until killed. Setting a
    // running id restarts it with the new period; killing one that does not run does nothing.
    virtual void SetTimer(unsigned id, int periodMs) = 0;
    virtual void KillTimer(unsigned id) = 0;

    // The default handling of a system command (SC_MOVE starts a drag, SC_CLOSE closes the
    // window through IDCANCEL, the rest is ignored).
    virtual void DefaultSysCommand(unsigned command) = 0;

    // The backend's own name for the window, as IDesktop::GetForegroundWindow reports it.
    virtual WindowId GetWindowId() const = 0;
};
