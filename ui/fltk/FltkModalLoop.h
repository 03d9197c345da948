// Nested event loops of our modal windows. Every dialog and message box runs one while it is
// open; they nest like the windows they serve, and timers and other callbacks keep running
// inside them.
#pragma once

#include <functional>

class FltkModalLoop {
public:
    // cancel: closes the window as Escape would; used when the process is asked to quit.
    explicit FltkModalLoop(std::function<void()> cancel);
    ~FltkModalLoop();
    FltkModalLoop(const FltkModalLoop&) = delete;
    FltkModalLoop& operator=(const FltkModalLoop&) = delete;

    // Handles events until done() is true. Never busy-waits: an idle loop sleeps in select().
    void Run(const std::function<bool()>& done);

    // Call after making a loop's done() true: a timer callback runs inside Fl::wait() before it
    // goes to sleep, so without this the loop would wait for the next event to notice.
    static void Wake();

private:
    friend void CancelAllModalLoops();
    std::function<void()> m_cancel;
};

// Closes every open modal window, innermost first, each the way Escape would close it. Used
// for SIGINT and SIGTERM, so that the main window ends through its cancel path and the
// settings are saved.
void CancelAllModalLoops();
