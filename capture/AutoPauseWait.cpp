#include "capture/AutoPauseWait.h"

#include "imaging/GrabWindowRegion.h"
#include "platform/Platform.h"
#include "platform/Wnd.h"

AutoPauseWait::AutoPauseWait(CWnd& owner) : m_owner(owner) {}

AutoPauseWait::~AutoPauseWait() = default;

void AutoPauseWait::Begin(WindowId target, const WatchArea& area, const std::string& titleBefore,
                          const FramePicture& before, bool byPicture) {
    if (target != m_watched) {
        End();
        // The watch lives for the run: it sees the target's changes from the first key on,
        // and a backend keeps what it learnt of the window (its frame, its place) meanwhile.
        m_watch = Platform().WatchWindow(target, area, [this] { Changed(); });
        m_watched = target;
    } else if (m_watch && !(area == m_area)) {
        m_watch->SetArea(area);
    }
    m_waiting = true;
    m_target = target;
    m_area = area;
    m_titleBefore = titleBefore;
    m_before = &before;
    m_byPicture = byPicture;
    if (!m_watch) {
        m_seenTitle = titleBefore;
        m_seenPicture = before;
        m_owner.SetTimer(TIMER_WATCH_POLL, kWatchPollMs);
    }
    // The target may have changed before the watch began, or between the key and now: one
    // look after the settle time, whatever the watch reports.
    m_owner.SetTimer(TIMER_SETTLE, kSettleMs);
}

void AutoPauseWait::Stop() {
    m_waiting = false;
    m_owner.KillTimer(TIMER_SETTLE);
    m_owner.KillTimer(TIMER_WATCH_POLL);
}

void AutoPauseWait::End() {
    Stop();
    m_watch.reset();
    m_watched = kNoWindow;
    m_seenPicture = FramePicture{};
}

bool AutoPauseWait::OnTimer(unsigned id) {
    if (!m_waiting) {
        m_owner.KillTimer(id);
        return false;
    }
    if (id == TIMER_WATCH_POLL) {
        Poll();
        return false;
    }
    m_owner.KillTimer(TIMER_SETTLE);
    if (m_watch && m_watch->Flush()) {
        // A change the system already knows of restarts the settle time instead.
        Changed();
        return false;
    }
    if (!LayerReady()) {
        return false;
    }
    Stop();
    return true;
}

// Every change restarts the settle time.
void AutoPauseWait::Changed() {
    if (m_waiting) {
        m_owner.SetTimer(TIMER_SETTLE, kSettleMs);
    }
}

void AutoPauseWait::Poll() {
    std::string title = Platform().GetWindowText(m_target);
    ScreenBitmap frame;
    std::string why;
    const bool grabbed =
        GrabFrame("", m_target, m_area.x, m_area.y, m_area.w, m_area.h, frame, why);
    // A grab that fails counts as a change, as an empty picture equals none.
    if (title != m_seenTitle || !grabbed || !m_seenPicture.Shows(frame)) {
        m_seenTitle = std::move(title);
        m_seenPicture.Assign(grabbed ? frame : ScreenBitmap{});
        Changed();
    }
}

bool AutoPauseWait::LayerReady() {
    if (!m_byPicture && Platform().GetWindowText(m_target) == m_titleBefore) {
        return false;
    }
    ScreenBitmap frame;
    std::string why;
    // A target that has gone cannot be grabbed: the wait runs out and the step says why.
    if (!GrabFrame("", m_target, m_area.x, m_area.y, m_area.w, m_area.h, frame, why)) {
        return false;
    }
    return !m_before->Shows(frame);
}
