// The wait after a next key when auto pause is on. The next step may run as soon as the target
// shows its next layer and has finished drawing it:
//  1. its title differs from the one before the key (under the picture stop rule: the
//     rectangle's pixels differ from the previous frame's), and
//  2. the rectangle's pixels differ from the previous frame's, and nothing in it (nor the
//     title) has changed for the settle time.
// The second half of 2 keeps a target that titles a layer before drawing it from being grabbed
// too early. The step timer still runs with m_nPause, the longest wait; this only ends the wait
// sooner.
//
// Changes come from the platform's watch of the target where the backend offers one; else the
// wait looks for itself every kWatchPollMs (title and a grab).
#pragma once

#include <memory>
#include <string>

#include "base/Types.h"
#include "capture/TimerIds.h"
#include "desktop/WindowWatch.h"
#include "imaging/FramePicture.h"

class IRunHost;
class IDesktop;

// Two frames at 60 Hz: a redraw still going on changes the pixels at least this often.
constexpr int kSettleMs = 33;
constexpr int kWatchPollMs = 10;

class AutoPauseWait {
public:
    // host: whose timers the wait runs; desktop: where the target is watched and grabbed.
    AutoPauseWait(IRunHost& host, IDesktop& desktop);
    ~AutoPauseWait();
    AutoPauseWait(const AutoPauseWait&) = delete;
    AutoPauseWait& operator=(const AutoPauseWait&) = delete;

    // Starts waiting for the layer after the key just sent to target. titleBefore and before
    // are what the target showed before the key; before must outlive the wait. The wait ends
    // no sooner than shortestMs from now.
    void Begin(WindowId target, const WatchArea& area, const std::string& titleBefore,
               const FramePicture& before, bool byPicture, int shortestMs = 0);
    // Stops waiting. The watch of the target stays for the next wait of the same run.
    void Stop();
    // Stops waiting and lets go of the target: the run is over.
    void End();

    // Whether the timer is one of the wait's.
    static bool IsWaitTimer(unsigned id) {
        return id == TIMER_SETTLE || id == TIMER_WATCH_POLL || id == TIMER_SHORTEST;
    }
    // Runs one of the wait's timers. True when the next layer is ready: the wait has stopped
    // and the step should run now.
    bool OnTimer(unsigned id);

private:
    void Changed();
    void Poll();
    bool Settled();
    bool LayerReady();

    IRunHost& m_host;
    IDesktop& m_desktop;
    bool m_waiting = false;
    WindowId m_target = kNoWindow;
    WatchArea m_area;
    std::string m_titleBefore;
    const FramePicture* m_before = nullptr;
    bool m_byPicture = false;
    // The settle time runs: a change came less than it ago.
    bool m_settling = false;
    // The shortest wait has not passed yet: a layer ready before it waits for it.
    bool m_tooEarly = false;

    // The platform's watch of m_target; null when the wait polls instead.
    std::unique_ptr<IWindowWatch> m_watch;
    WindowId m_watched = kNoWindow;
    // Polling: what the last look saw.
    std::string m_seenTitle;
    FramePicture m_seenPicture;
};
