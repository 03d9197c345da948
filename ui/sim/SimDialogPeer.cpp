/*
 * Holds a dialog's state in memory and lets a test act as its user. The program's calls fill maps
 * keyed by control id, the user's clicks and keys go through the dialog_input rules to the owner,
 * and timers are handed to SimUi. RunModal has no event loop: it initializes the owner, runs the
 * test's script once and returns what EndModal recorded. SimUi, the owner and the template are
 * held by reference and must outlive the peer.
 */
#include "ui/sim/SimDialogPeer.h"

#include <algorithm>
#include <string_view>

#include "ui/DialogInput.h"
#include "ui/sim/SimUi.h"

SimDialogPeer::SimDialogPeer(SimUi& ui, CDialog& owner, const DialogTemplate& dialog)
    : m_ui(ui), m_owner(owner), m_template(dialog), m_id(ui.NewId()), m_caption(dialog.caption),
      m_style(dialog.style), m_exStyle(dialog.exStyle) {
    for (const auto& control : dialog.controls) {
        // Controls with id -1 get no entry here; one map slot could not hold the texts of several
        // of them.
        if (control.id != -1) {
            m_texts[control.id] = control.text;
        }
    }
    // The template's size is that of the client area, so the caption is added here and
    // GetClientRect takes it off again.
    m_rect = {0, 0, DluToPixelsX(dialog.cx), DluToPixelsY(dialog.cy) + kCaptionHeight};
}

SimDialogPeer::~SimDialogPeer() {
    // SimUi's timers hold plain pointers to this peer, and one left behind would fire on a
    // destroyed object.
    m_ui.StopTimers(this);
}

int SimDialogPeer::RunModal() {
    // Runs before the script, so a dialog that ends itself during initialization skips the script
    // but is still opened and closed on the desktop.
    m_owner.OnInitDialog();
    m_ui.Opened(this);
    if (!m_ended) {
        m_ui.RunScript(*this);
    }
    m_ui.Closed(this);
    m_ui.StopTimers(this);
    // A script that returns without ending the dialog gives -1.
    return m_ended ? m_result : -1;
}

// Only records the result; RunModal returns once the script does. A second call replaces the first
// result.
void SimDialogPeer::EndModal(int result) {
    m_ended = true;
    m_result = result;
}

void SimDialogPeer::SetItemText(int controlId, const std::string& text) {
    m_texts[controlId] = text;
}

std::string SimDialogPeer::GetItemText(int controlId) const {
    const auto it = m_texts.find(controlId);
    return it != m_texts.end() ? it->second : std::string();
}

void SimDialogPeer::SetCheck(int controlId, bool checked) {
    m_checks[controlId] = checked;
}

bool SimDialogPeer::GetCheck(int controlId) const {
    const auto it = m_checks.find(controlId);
    return it != m_checks.end() && it->second;
}

void SimDialogPeer::AddListItem(int controlId, const std::string& text) {
    m_lists[controlId].items.push_back(text);
}

// As the system does: an index past the items chooses none. The field of a drop-down then
// shows the item.
void SimDialogPeer::SetListSelection(int controlId, int index) {
    List& list = m_lists[controlId];
    // With three items, indexes 0 to 2 are kept, while -1 or 3 gives -1 and leaves the control's
    // text as it was.
    list.selection = index >= 0 && index < static_cast<int>(list.items.size()) ? index : -1;
    if (list.selection >= 0) {
        m_texts[controlId] = list.items[static_cast<std::size_t>(list.selection)];
    }
}

int SimDialogPeer::GetListSelection(int controlId) const {
    const auto it = m_lists.find(controlId);
    return it != m_lists.end() ? it->second.selection : -1;
}

void SimDialogPeer::Choose(int controlId, int index) {
    SetListSelection(controlId, index);
}

Rect SimDialogPeer::GetClientRect() const {
    // A window 10 pixels high is lower than the 21-pixel caption, and its client height is 0
    // rather than -11.
    return {0, 0, m_rect.Width(), std::max(0, m_rect.Height() - kCaptionHeight)};
}

void SimDialogPeer::MoveWindow(const Rect& outer, bool) {
    m_rect = outer;
    ++m_moves;
}

void SimDialogPeer::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
    // Bits are removed before others are added, so a bit in both masks ends up set.
    m_style = (m_style & ~remove) | add;
}

void SimDialogPeer::ModifyStyleEx(std::uint32_t remove, std::uint32_t add) {
    m_exStyle = (m_exStyle & ~remove) | add;
}

// Keeps the address, not a copy, so the image must live as long as Icon() may be asked for it.
void SimDialogPeer::SetIcon(const IconImage& icon, bool big) {
    (big ? m_bigIcon : m_smallIcon) = &icon;
}

void SimDialogPeer::SetTimer(unsigned id, int periodMs) {
    m_ui.StartTimer(this, id, periodMs);
}

void SimDialogPeer::KillTimer(unsigned id) {
    m_ui.StopTimer(this, id);
}

void SimDialogPeer::DefaultSysCommand(unsigned command) {
    dialog_input::DefaultSysCommand(m_owner, command);
}

void SimDialogPeer::EnableItem(int controlId, bool enabled) {
    if (enabled) {
        m_disabled.erase(controlId);
    } else {
        m_disabled.insert(controlId);
    }
}

void SimDialogPeer::Click(int controlId) {
    if (!ItemEnabled(controlId)) {
        return; // a greyed button takes no click
    }
    dialog_input::ClickButton(m_owner, controlId);
}

void SimDialogPeer::Type(int controlId, const std::string& text) {
    const DialogControl* control = m_template.Find(controlId);
    std::string typed;
    for (const char c : text) {
        // Each char is judged on its own: typing "1a2" into a digits-only edit leaves "12". An id
        // the template does not have takes everything.
        if (control == nullptr || dialog_input::AcceptsTyping(*control, std::string_view(&c, 1))) {
            typed += c;
        }
    }
    m_texts[controlId] = typed;
}

void SimDialogPeer::PressEnter() {
    dialog_input::PressEnter(m_owner);
}

void SimDialogPeer::PressEscape() {
    dialog_input::PressEscape(m_owner);
}

void SimDialogPeer::DoubleClickCaption() {
    dialog_input::DoubleClickCaption(m_owner, 0);
}

void SimDialogPeer::CloseBox() {
    dialog_input::RequestClose(m_owner, 0);
}

// Enters at the owner's dispatch, whereas DefaultSysCommand goes straight to the default rules.
void SimDialogPeer::SendSysCommand(unsigned command) {
    m_owner.DispatchSysCommand(command, 0);
}
