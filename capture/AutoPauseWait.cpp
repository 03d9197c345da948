#include "capture/AutoPauseWait.h"

#include "capture/RunHost.h"
#include "desktop/Desktop.h"
#include "imaging/GrabWindowRegion.h"

AutoPauseWait::AutoPauseWait(IRunHost& host, IDesktop& desktop)
    : m_host(host), m_desktop(desktop) {}

AutoPauseWait::~AutoPauseWait() = default;

void AutoPauseWait::Begin(WindowId target, const WatchArea& area, const std::string& titleBefore,
                          const FramePicture& before, bool byPicture, int shortestMs) {
    if (target != m_watched) {
        End();
        // The watch lives for the run: it sees the target's changes from the first key on,
        // and a backend keeps what it learnt of the window (its frame, its place) meanwhile.
        m_watch = m_desktop.WatchWindow(target, area, [this] { Changed(); });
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
    m_tooEarly = shortestMs > 0;
    if (m_tooEarly) {
        m_host.StartTimer(TIMER_SHORTEST, shortestMs);
    }
    if (!m_watch) {
        m_seenTitle = titleBefore;
        m_seenPicture = before;
        m_host.StartTimer(TIMER_WATCH_POLL, kWatchPollMs);
    }
    // The target may have changed before the watch began, or between the key and now: one
    // look after the settle time, whatever the watch reports.
    m_settling = true;
    m_host.StartTimer(TIMER_SETTLE, kSettleMs);
}

void AutoPauseWait::Stop() {
    m_waiting = false;
    m_settling = false;
    m_tooEarly = false;
    m_host.StopTimer(TIMER_SETTLE);
    m_host.StopTimer(TIMER_WATCH_POLL);
    m_host.StopTimer(TIMER_SHORTEST);
}

void AutoPauseWait::End() {
    Stop();
    m_watch.reset();
    m_watched = kNoWindow;
    m_seenPicture = FramePicture{};
}

bool AutoPauseWait::OnTimer(unsigned id) {
    if (!m_waiting) {
        m_host.StopTimer(id);
        return false;
    }
    if (id == TIMER_WATCH_POLL) {
        Poll();
        return false;
    }
    m_host.StopTimer(id);
    if (id == TIMER_SHORTEST) {
        m_tooEarly = false;
        // While the settle time runs, its end decides.
        if (m_settling) {
            return false;
        }
    } else {
        m_settling = false;
    }
    if (!Settled() || m_tooEarly || !LayerReady()) {
        return false;
    }
    Stop();
    return true;
}

// Whether nothing the system already knows of has changed: a change restarts the settle time.
bool AutoPauseWait::Settled() {
    if (!m_watch || !m_watch->Flush()) {
        return true;
    }
    Changed();
    return false;
}

// Every change restarts the settle time.
void AutoPauseWait::Changed() {
    if (m_waiting) {
        m_settling = true;
        m_host.StartTimer(TIMER_SETTLE, kSettleMs);
    }
}

void AutoPauseWait::Poll() {
    std::string title = m_desktop.GetWindowText(m_target);
    ScreenBitmap frame;
    std::string why;
    const bool grabbed =
        GrabFrame(m_desktop, "", m_target, m_area.x, m_area.y, m_area.w, m_area.h, frame, why);
    // A grab that fails counts as a change, as an empty picture equals none. The picture seen
    // becomes this one in the pass that compares them.
    bool same = false;
    if (!grabbed || !m_seenPicture.Update(frame, same)) {
        m_seenPicture = FramePicture{};
    }
    if (title != m_seenTitle || !same) {
        m_seenTitle = std::move(title);
        Changed();
    }
}

bool AutoPauseWait::LayerReady() {
    if (!m_byPicture && m_desktop.GetWindowText(m_target) == m_titleBefore) {
        return false;
    }
    ScreenBitmap frame;
    std::string why;
    // A target that has gone cannot be grabbed: the wait runs out and the step says why.
    if (!GrabFrame(m_desktop, "", m_target, m_area.x, m_area.y, m_area.w, m_area.h, frame, why)) {
        return false;
    }
    return !m_before->Shows(frame);
}
