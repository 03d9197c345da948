/*
 * Keeps timers as due times on a steady clock and runs in rounds: new interruptions first, then
 * due timers, then a wait until the next timer at the latest. Handlers may start or stop timers or
 * call Quit, which is checked between these steps. Run clears the quit flag on entry, so a Quit
 * made before it has no effect.
 */
#include "cli/CommandLoop.h"

#include <algorithm>
#include <chrono>
#include <vector>

std::int64_t CommandLoop::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CommandLoop::StartTimer(unsigned id, int periodMs) {
    const int period = std::max(periodMs, 0);
    m_timers[id] = Timer{period, NowMs() + period};
}

void CommandLoop::StopTimer(unsigned id) {
    m_timers.erase(id);
}

int CommandLoop::MsToNextTimer() const {
    if (m_timers.empty()) {
        return -1;
    }
    std::int64_t next = INT64_MAX;
    for (const auto& [id, timer] : m_timers) {
        next = std::min(next, timer.dueMs);
    }
    const std::int64_t wait = next - NowMs();
    // An overdue timer gives 0. The cap of 1,000,000 ms keeps the value within int; a longer wait
    // ends early and Run goes round again.
    return static_cast<int>(std::clamp<std::int64_t>(wait, 0, 1000 * 1000));
}

// A timer handled may start or stop others: each due one is looked up again before it fires.
void CommandLoop::FireDueTimers(const std::function<void(unsigned)>& onTimer) {
    const std::int64_t now = NowMs();
    std::vector<unsigned> due;
    for (const auto& [id, timer] : m_timers) {
        if (timer.dueMs <= now) {
            due.push_back(id);
        }
    }
    for (const unsigned id : due) {
        const auto it = m_timers.find(id);
        if (it == m_timers.end() || it->second.dueMs > now || m_quit) {
            continue;
        }
        // Set before the call, so that a StopTimer or StartTimer in the handler has the last word.
        // Missed periods are not made up: with period 500, due at 1000 and fired at 1030, the next
        // is at 1530.
        it->second.dueMs = now + std::max(it->second.periodMs, 1);
        onTimer(id);
    }
}

void CommandLoop::Run(const std::function<void(unsigned)>& onTimer,
                      const std::function<void(int)>& onInterrupt) {
    m_quit = false;
    while (!m_quit) {
        // Hands interruptions over one by one: with 1 seen and 3 counted, onInterrupt gets 2 and
        // then 3.
        for (const int count = InterruptCount(); m_interruptsSeen < count && !m_quit;) {
            onInterrupt(++m_interruptsSeen);
        }
        if (m_quit) {
            break;
        }
        FireDueTimers(onTimer);
        if (!m_quit) {
            Wait(MsToNextTimer());
        }
    }
}
