// One of our own dialogs in the sim: controls held in memory, driven by the test like a user.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/Dialog.h"
#include "ui/DialogPeer.h"

class SimUi;

class SimDialogPeer : public IDialogPeer {
public:
    SimDialogPeer(SimUi& ui, CDialog& owner, const DialogTemplate& dialog);
    ~SimDialogPeer() override;

    // --- What a user does ---
    // Each goes through the rules every backend without a dialog manager uses (DialogInput.h).
    void Click(int controlId);
    // Chooses an item of a drop-down list, as a click on it in the dropped list does.
    void Choose(int controlId, int index);
    // Replaces an edit's text by typing it, key by key: an ES_NUMBER edit refuses non-digits.
    void Type(int controlId, const std::string& text);
    void PressEnter();
    void PressEscape();
    void DoubleClickCaption();
    void CloseBox();
    // A system command as the system menu would send it.
    void SendSysCommand(unsigned command);

    // --- What the test looks at ---
    const DialogTemplate& Template() const { return m_template; }
    const std::vector<std::string>& ListItems(int controlId) { return m_lists[controlId].items; }
    CDialog& Owner() const { return m_owner; }
    bool Ended() const { return m_ended; }
    std::uint32_t Style() const { return m_style; }
    std::uint32_t ExStyle() const { return m_exStyle; }
    const IconImage* Icon(bool big) const { return big ? m_bigIcon : m_smallIcon; }
    int MoveCount() const { return m_moves; }
    bool Visible() const { return m_visible; }

    // IDialogPeer
    int RunModal() override;
    void EndModal(int result) override;
    void SetCaption(const std::string& text) override { m_caption = text; }
    std::string GetCaption() const override { return m_caption; }
    void SetItemText(int controlId, const std::string& text) override;
    std::string GetItemText(int controlId) const override;
    void SetCheck(int controlId, bool checked) override;
    bool GetCheck(int controlId) const override;
    void EnableItem(int controlId, bool enabled) override;
    bool ItemEnabled(int controlId) const { return m_disabled.count(controlId) == 0; }
    void AddListItem(int controlId, const std::string& text) override;
    void SetListSelection(int controlId, int index) override;
    int GetListSelection(int controlId) const override;
    Rect GetWindowRect() const override { return m_rect; }
    Rect GetClientRect() const override;
    void MoveWindow(const Rect& outer, bool repaint) override;
    CollapseHeights GetCollapseHeights() const override { return m_collapseHeights; }
    // As a system caption at another scale gives them.
    void SetCollapseHeights(const CollapseHeights& heights) { m_collapseHeights = heights; }
    void ShowWindow(bool visible) override { m_visible = visible; }
    void ModifyStyle(std::uint32_t remove, std::uint32_t add) override;
    void ModifyStyleEx(std::uint32_t remove, std::uint32_t add) override;
    void SetIcon(const IconImage& icon, bool big) override;
    void SetTimer(unsigned id, int periodMs) override;
    void KillTimer(unsigned id) override;
    void DefaultSysCommand(unsigned command) override;
    WindowId GetWindowId() const override { return m_id; }

    // The height of the caption the sim gives every dialog, in pixels.
    static constexpr int kCaptionHeight = 21;

private:
    SimUi& m_ui;
    CDialog& m_owner;
    const DialogTemplate& m_template;
    WindowId m_id;
    std::string m_caption;
    CollapseHeights m_collapseHeights;
    std::map<int, std::string> m_texts;
    std::map<int, bool> m_checks;
    std::set<int> m_disabled;
    struct List {
        std::vector<std::string> items;
        int selection = -1;
    };
    std::map<int, List> m_lists;
    Rect m_rect;
    std::uint32_t m_style;
    std::uint32_t m_exStyle;
    const IconImage* m_bigIcon = nullptr;
    const IconImage* m_smallIcon = nullptr;
    int m_moves = 0;
    bool m_visible = true;
    bool m_ended = false;
    int m_result = -1;
};
