/*
 * Keeps one heap-allocated Timer per id and hands its address to FLTK as callback data. The
 * address has to stay valid while the timeout is pending, so each path that frees a Timer removes
 * its timeout first. Set arms a timer, and Fire arms it again before it calls the window's
 * handler.
 */
#include "ui/fltk/FltkTimers.h"

#include <FL/Fl.H>

#include <utility>

FltkTimers::FltkTimers(std::function<void(unsigned)> fire) : m_fire(std::move(fire)) {}

FltkTimers::~FltkTimers() {
    KillAll();
}

void FltkTimers::Set(unsigned id, int periodMs) {
    // 250 ms gives 0.25 s; a negative period counts as 0.
    const double seconds = (periodMs > 0 ? periodMs : 0) / 1000.0;
    auto& timer = m_timers[id];
    if (timer) {
        // add_timeout() does not replace a pending timeout, so without this the id would fire on
        // both schedules.
        Fl::remove_timeout(&FltkTimers::Fire, timer.get());
        timer->periodSeconds = seconds;
    } else {
        timer = std::make_unique<Timer>(Timer{this, id, seconds});
    }
    Fl::add_timeout(seconds, &FltkTimers::Fire, timer.get());
}

void FltkTimers::Kill(unsigned id) {
    const auto it = m_timers.find(id);
    if (it != m_timers.end()) {
        Fl::remove_timeout(&FltkTimers::Fire, it->second.get());
        m_timers.erase(it);
    }
}

void FltkTimers::KillAll() {
    for (auto& [id, timer] : m_timers) {
        Fl::remove_timeout(&FltkTimers::Fire, timer.get());
    }
    m_timers.clear();
}

void FltkTimers::Fire(void* data) {
    auto* timer = static_cast<Timer*>(data);
    // Re-arm first: the handler may kill or restart this timer (freeing or re-arming it), so
    // nothing of it may be touched after the call.
    Fl::repeat_timeout(timer->periodSeconds, &FltkTimers::Fire, timer);
    FltkTimers* owner = timer->owner;
    const unsigned id = timer->id;
    owner->m_fire(id);
}
