// The event loop of the command-line face: the run's timers, the desktop's connections, and
// Ctrl+C. It has no window; on Windows it still dispatches the thread's messages, which the
// desktop's window events arrive as.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class CommandLoop {
public:
    // Takes SIGINT and SIGTERM (Ctrl+C and Ctrl+Break on Windows) while it lives: they no
    // longer end the process, they are handed to Run's onInterrupt.
    CommandLoop();
    ~CommandLoop();
    CommandLoop(const CommandLoop&) = delete;
    CommandLoop& operator=(const CommandLoop&) = delete;

    // Timers by their number; starting a running one starts it again with the new period.
    void StartTimer(unsigned id, int periodMs);
    void StopTimer(unsigned id);
    // Milliseconds on a clock that only goes forward.
    static std::int64_t NowMs();

    // The desktop's EventPump: `pump` runs whenever fd may be read and before each wait, while
    // the result lives (POSIX only; Windows desktops need none).
    std::shared_ptr<void> WatchFd(int fd, std::function<void()> pump);

    // Runs until Quit: each due timer goes to onTimer, each interruption to onInterrupt with
    // how many have come so far.
    void Run(const std::function<void(unsigned)>& onTimer,
             const std::function<void(int)>& onInterrupt);
    void Quit() { m_quit = true; }

private:
    struct Watch;
    struct Signals;

    // The milliseconds until the next timer is due (-1: none), and the due ones fired.
    int MsToNextTimer() const;
    void FireDueTimers(const std::function<void(unsigned)>& onTimer);
    // How many interruptions have come since the loop was made.
    int InterruptCount() const;
    // Waits up to timeoutMs (-1: for ever) for a connection, a message or an interruption.
    void Wait(int timeoutMs);

    struct Timer {
        int periodMs = 0;
        std::int64_t dueMs = 0;
    };
    std::map<unsigned, Timer> m_timers;
    std::map<Watch*, Watch*> m_watches;
    std::unique_ptr<Signals> m_signals;
    int m_interruptsSeen = 0;
    bool m_quit = false;
};
