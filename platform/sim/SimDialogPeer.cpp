/*
 * Plays a dialog in memory, without a real window: texts, checks, styles and the rectangle are
 * plain fields that the owner sets and a script can drive. RunModal initialises the owner, then
 * lets the platform run its script against this peer. Simulated input ends in the owner's command
 * handlers, which may call EndModal to record the result.
 */
#include "platform/sim/SimDialogPeer.h"

#include <algorithm>

#include "platform/sim/SimPlatform.h"

SimDialogPeer::SimDialogPeer(SimPlatform& platform, CDialog& owner, const DialogTemplate& dialog)
    : m_platform(platform), m_owner(owner), m_template(dialog), m_id(platform.NewId()),
      m_caption(dialog.caption), m_style(dialog.style), m_exStyle(dialog.exStyle) {
    for (const auto& control : dialog.controls) {
        // Controls with id -1 cannot be told apart by id, so their text is not stored.
        if (control.id != -1) {
            m_texts[control.id] = control.text;
        }
    }
    m_rect = {0, 0, DluToPixelsX(dialog.cx), DluToPixelsY(dialog.cy) + kCaptionHeight};
}

SimDialogPeer::~SimDialogPeer() {
    m_platform.StopTimers(this);
}

int SimDialogPeer::RunModal() {
    m_owner.OnInitDialog();
    m_shown = true;
    m_platform.Opened(this);
    // OnInitDialog may already have ended the dialog, in which case no script runs.
    if (!m_ended) {
        m_platform.RunScript(*this);
    }
    m_platform.Closed(this);
    m_platform.StopTimers(this);
    m_shown = false;
    // A script that finishes without ending the dialog gives -1.
    return m_ended ? m_result : -1;
}

// Only records the outcome; RunModal returns it once the script has come back, so code after this
// call still runs.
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

// Takes off the caption height that the constructor added, and never goes below zero.
Rect SimDialogPeer::GetClientRect() const {
    return {0, 0, m_rect.Width(), std::max(0, m_rect.Height() - kCaptionHeight)};
}

void SimDialogPeer::MoveWindow(const Rect& outer, bool) {
    m_rect = outer;
    ++m_moves;
}

void SimDialogPeer::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
    // Removal comes first, so a bit in both masks ends up set.
    m_style = (m_style & ~remove) | add;
}

void SimDialogPeer::ModifyStyleEx(std::uint32_t remove, std::uint32_t add) {
    m_exStyle = (m_exStyle & ~remove) | add;
}

// Keeps the address, not a copy, so the icon must outlive its use here.
void SimDialogPeer::SetIcon(const IconImage& icon, bool big) {
    (big ? m_bigIcon : m_smallIcon) = &icon;
}

void SimDialogPeer::SetTimer(unsigned id, int periodMs) {
    m_platform.StartTimer(this, id, periodMs);
}

void SimDialogPeer::KillTimer(unsigned id) {
    m_platform.StopTimer(this, id);
}

void SimDialogPeer::DefaultSysCommand(unsigned command) {
    // Windows uses the low four bits of a system command internally, so they are masked off:
    // 0xF063 still counts as close.
    if ((command & 0xFFF0) == 0xF060) { // SC_CLOSE
        m_owner.OnCommand(IDCANCEL);
    }
}

void SimDialogPeer::Click(int controlId) {
    const DialogControl* control = m_template.Find(controlId);
    // The checks change before the owner is told, so its handler already sees the new choice; the
    // rest of the group is cleared.
    if (control != nullptr && control->kind == ControlKind::AutoRadio) {
        for (const int id : m_template.RadioGroupOf(controlId)) {
            m_checks[id] = id == controlId;
        }
    }
    m_owner.OnCommand(controlId);
}

void SimDialogPeer::Type(int controlId, const std::string& text) {
    const DialogControl* control = m_template.Find(controlId);
    // A number-only field drops everything but digits, so "1a2" becomes "12". Either way the text
    // replaces the old content rather than adding to it.
    if (control != nullptr && (control->style & ws::kEsNumber) != 0) {
        std::string digits;
        std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                     [](char c) { return c >= '0' && c <= '9'; });
        m_texts[controlId] = digits;
    } else {
        m_texts[controlId] = text;
    }
}

// The first default button in template order gets the command; without one, Enter counts as IDOK.
void SimDialogPeer::PressEnter() {
    for (const auto& control : m_template.controls) {
        if (control.kind == ControlKind::DefPushButton) {
            m_owner.OnCommand(control.id);
            return;
        }
    }
    m_owner.OnCommand(IDOK);
}

void SimDialogPeer::PressEscape() {
    m_owner.OnCommand(IDCANCEL);
}

void SimDialogPeer::DoubleClickCaption() {
    // A caption double-click arrives as maximize with the hit-test code in the low bits, here
    // 0xF032, so a handler must mask with 0xFFF0 before comparing.
    SendSysCommand(0xF030 + 2);
}

void SimDialogPeer::SendSysCommand(unsigned command) {
    m_owner.DispatchSysCommand(command, 0);
}
