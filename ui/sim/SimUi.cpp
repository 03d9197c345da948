/*
 * Runs timers, delayed actions, dialogs and message boxes on a simulated clock, with no real
 * waiting. Advance moves the clock and runs whatever falls due, in order of time. Opened and
 * Closed keep the stack of open dialogs in step with the desktop's windows and foreground, and the
 * test's scripts run while a dialog or box is up. Timers and open dialogs are held as plain peer
 * pointers, so a peer must be taken out before it is destroyed.
 */
#include "ui/sim/SimUi.h"

#include <algorithm>
#include <utility>

#include "ui/sim/SimDialogPeer.h"

SimUi::SimUi(SimDesktop& desktop) : m_desktop(desktop) {
    // The desktop's changes reach the program from this UI's loop, as a real window's do.
    m_desktop.SetSchedule(
        [this](std::int64_t ms, std::function<void()> action) { After(ms, std::move(action)); });
}

SimUi::~SimUi() {
    // The schedule captures this object. In SimPlatform the desktop is the earlier base and is
    // destroyed after this one, so it can still be called here.
    m_desktop.SetSchedule(nullptr);
}

std::unique_ptr<IDialogPeer> SimUi::CreateDialogPeer(CDialog& owner, const DialogTemplate& dialog) {
    return std::make_unique<SimDialogPeer>(*this, owner, dialog);
}

void SimUi::MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) {
    const WindowId foregroundBefore = m_desktop.GetForegroundWindow();
    const WindowId box = NewId();
    // A box of ours, though its title and face are nobody's business here.
    m_desktop.ShowOwnWindow(box, {[] { return std::string(); }, nullptr});
    m_desktop.Activate(box);
    m_boxes.push_back({box, text, caption, icon});
    // Without a script the box closes at once, but it stays recorded in m_boxes.
    if (m_boxScript) {
        const SimMessageBox shown = m_boxes.back(); // a nested box may move the vector
        m_boxScript(shown);
    }
    m_desktop.HideOwnWindow(box);
    // The script may have activated another window; the foreground goes back only if the box still
    // has it.
    if (m_desktop.GetForegroundWindow() == box) {
        m_desktop.Activate(foregroundBefore);
    }
}

// From 0, Advance(100) fires a 40 ms timer at 40 and 80, then leaves the clock at 100 and the
// timer due at 120.
void SimUi::Advance(std::int64_t ms) {
    const std::int64_t end = m_now + ms;
    for (;;) {
        const auto earlier = [](const auto& a, const auto& b) {
            // Actions and timers share one counter, so of two due at the same moment the one
            // queued first runs first.
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        };
        auto next = std::min_element(m_timers.begin(), m_timers.end(), earlier);
        const auto action = std::min_element(m_actions.begin(), m_actions.end(), earlier);
        if (action != m_actions.end() && action->due <= end &&
            (next == m_timers.end() || earlier(*action, *next))) {
            m_now = action->due;
            // Taken out of the list before it runs, since the action may call After, which can
            // move the list's elements.
            const std::function<void()> run = std::move(action->run);
            m_actions.erase(action);
            run();
            continue;
        }
        if (next == m_timers.end() || next->due > end) {
            break;
        }
        m_now = next->due;
        // Re-armed before the call, because OnTimer may start or stop timers and so invalidate the
        // iterator; peer and id are copied for the same reason. The new order number puts this
        // timer behind others due at the same moment.
        next->due += next->period;
        next->order = m_timerOrder++;
        SimDialogPeer* peer = next->peer;
        const unsigned id = next->id;
        peer->Owner().OnTimer(id);
    }
    m_now = end;
}

void SimUi::After(std::int64_t ms, std::function<void()> action) {
    m_actions.push_back({m_now + ms, m_timerOrder++, std::move(action)});
}

void SimUi::StartTimer(SimDialogPeer* peer, unsigned id, int period) {
    // Starting a running id replaces it and counts afresh: period 50 started at 100 is first due
    // at 150.
    StopTimer(peer, id);
    m_timers.push_back({peer, id, period, m_now + period, m_timerOrder++});
}

void SimUi::StopTimer(SimDialogPeer* peer, unsigned id) {
    std::erase_if(m_timers, [&](const Timer& t) { return t.peer == peer && t.id == id; });
}

void SimUi::StopTimers(SimDialogPeer* peer) {
    std::erase_if(m_timers, [&](const Timer& t) { return t.peer == peer; });
}

const SimUi::Timer* SimUi::FindTimer(const CWnd& window, unsigned id) const {
    for (const Timer& t : m_timers) {
        if (&t.peer->Owner() == &window && t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

bool SimUi::TimerRunning(const CWnd& window, unsigned id) const {
    return FindTimer(window, id) != nullptr;
}

int SimUi::TimerPeriod(const CWnd& window, unsigned id) const {
    const Timer* t = FindTimer(window, id);
    return t != nullptr ? t->period : -1;
}

void SimUi::Opened(SimDialogPeer* peer) {
    m_open.push_back(peer);
    // The desktop keeps callbacks that use the peer, so Closed has to hide the window while the
    // peer still exists.
    m_desktop.ShowOwnWindow(peer->GetWindowId(), {[peer] { return peer->GetCaption(); },
                                                  [peer] { return peer->GetWindowRect(); }});
    m_desktop.Activate(peer->GetWindowId());
}

void SimUi::Closed(SimDialogPeer* peer) {
    // Comes first, so that m_open.back() below is the dialog underneath and not the one closing.
    std::erase(m_open, peer);
    m_desktop.HideOwnWindow(peer->GetWindowId());
    if (m_desktop.GetForegroundWindow() == peer->GetWindowId()) {
        m_desktop.Activate(m_open.empty() ? kNoWindow : m_open.back()->GetWindowId());
    }
}

// Called once for each dialog that did not end during initialization; when the script returns,
// RunModal closes the dialog.
void SimUi::RunScript(SimDialogPeer& peer) {
    if (m_script) {
        m_script(peer);
    }
}
