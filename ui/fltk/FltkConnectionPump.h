// Runs a callback from FLTK's event loop whenever another display connection of ours may have
// events to take in: when its socket has something to read, and before each wait (Xlib may have
// read events into its queue during some request, and the socket then tells nothing).
#pragma once

#include <functional>
#include <memory>

class FltkConnectionPump {
public:
    FltkConnectionPump(int fd, std::function<void()> pump);
    ~FltkConnectionPump();
    FltkConnectionPump(const FltkConnectionPump&) = delete;
    FltkConnectionPump& operator=(const FltkConnectionPump&) = delete;

    // The same, held by the result: the form a desktop takes its event pump in (EventPump).
    static std::shared_ptr<void> Start(int fd, std::function<void()> pump);

private:
    static void Readable(int fd, void* data);
    static void BeforeWait(void* data);

    int m_fd;
    std::function<void()> m_pump;
};
