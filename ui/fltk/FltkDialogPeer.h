// One of our own dialogs as an FLTK window, built from its template: controls placed in dialog
// units, a nested modal loop, window timers, Enter and Escape, close requests. A template with
// a system menu on a tool window (the main window) gets our own small caption instead of the
// window manager's frame.
#pragma once

#include <FL/Fl_RGB_Image.H>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/Dialog.h"
#include "ui/DialogPeer.h"
#include "ui/fltk/FltkCaptionBar.h"
#include "ui/fltk/FltkControls.h"
#include "ui/fltk/FltkTimers.h"

class Fl_Double_Window;
class Fl_Widget;
class Fl_Window;

class FltkDialogPeer : public IDialogPeer, private FltkControlHost, private FltkCaptionHost {
public:
    FltkDialogPeer(CDialog& owner, const DialogTemplate& dialog);
    ~FltkDialogPeer() override;

    // Whether the template asks for our own caption rather than the window manager's.
    static bool DrawsOwnCaption(const DialogTemplate& dialog);

    // IDialogPeer
    int RunModal() override;
    void EndModal(int result) override;
    void SetCaption(const std::string& text) override;
    std::string GetCaption() const override { return m_caption; }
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
    void ShowWindow(bool visible) override;
    void ModifyStyle(std::uint32_t remove, std::uint32_t add) override;
    void ModifyStyleEx(std::uint32_t remove, std::uint32_t add) override;
    void SetIcon(const IconImage& icon, bool big) override;
    void SetTimer(unsigned id, int periodMs) override { m_timers.Set(id, periodMs); }
    void KillTimer(unsigned id) override { m_timers.Kill(id); }
    void DefaultSysCommand(unsigned command) override;
    WindowId GetWindowId() const override;

private:
    class DialogWindow;
    struct Item {
        const DialogControl* control;
        Fl_Widget* widget;
    };

    void Build();
    // The first show places a DS_CENTERMOUSE dialog on the pointer; a later one keeps its place.
    void Show(bool first);
    int CaptionHeight() const { return m_ownCaption ? FltkCaptionBar::kHeight : 0; }
    const Item* FindItem(int controlId) const;

    // FltkControlHost
    void ControlClicked(const DialogControl& control) override;
    // FltkCaptionHost
    const std::string& CaptionText() const override { return m_caption; }
    void CaptionPressed(int xRoot, int yRoot) override;
    void CaptionDoubleClicked(int xRoot, int yRoot) override;
    void CaptionDragged(int xRoot, int yRoot) override;
    void CaptionReleased() override;
    void CloseBoxClicked(int xRoot, int yRoot) override;

    CDialog& m_owner;
    const DialogTemplate& m_template;
    const bool m_ownCaption;
    std::uint32_t m_style;
    std::uint32_t m_exStyle;
    std::string m_caption;

    std::unique_ptr<DialogWindow> m_window;
    FltkCaptionBar* m_captionBar = nullptr; // owned by the window
    std::map<int, Item> m_items;
    FltkTimers m_timers;

    // Icons: the pixels and the images the window copies them from.
    struct Icon {
        std::vector<unsigned char> rgba;
        std::unique_ptr<Fl_RGB_Image> image;
    };
    Icon m_bigIcon;
    Icon m_smallIcon;

    // Caption drag: where the pointer and the window were when button 1 went down.
    bool m_captionPressed = false;
    bool m_dragging = false;
    int m_dragPointerX = 0, m_dragPointerY = 0;
    int m_dragWindowX = 0, m_dragWindowY = 0;

    bool m_ended = false;
    int m_result = -1;
};
