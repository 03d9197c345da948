#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

#include "cli/CommandLoop.h"

namespace {
// The handler may only touch these: a count, and a pipe whose other end wakes the loop.
volatile sig_atomic_t g_interrupts = 0;
int g_wakeWrite = -1;

extern "C" void OnInterruptSignal(int) {
    const int saved = errno;
    g_interrupts = g_interrupts + 1;
    if (g_wakeWrite >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(g_wakeWrite, &byte, 1);
    }
    errno = saved;
}
} // namespace

struct CommandLoop::Watch {
    CommandLoop* loop = nullptr;
    int fd = -1;
    std::function<void()> pump;
};

// A self-pipe: the handler writes a byte, poll wakes up for it. Both ends never block. The
// handlers in place before come back when the loop goes.
struct CommandLoop::Signals {
    int pipe[2] = {-1, -1};
    struct sigaction before[2] = {};

    Signals() {
        if (::pipe(pipe) == 0) {
            for (const int fd : pipe) {
                fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
                fcntl(fd, F_SETFD, FD_CLOEXEC);
            }
            g_wakeWrite = pipe[1];
        }
        g_interrupts = 0;
        struct sigaction action = {};
        action.sa_handler = &OnInterruptSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &before[0]);
        sigaction(SIGTERM, &action, &before[1]);
    }
    ~Signals() {
        sigaction(SIGINT, &before[0], nullptr);
        sigaction(SIGTERM, &before[1], nullptr);
        g_wakeWrite = -1;
        for (const int fd : pipe) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    void Drain() const {
        char bytes[64];
        while (pipe[0] >= 0 && read(pipe[0], bytes, sizeof bytes) > 0) {
        }
    }
};

CommandLoop::CommandLoop() : m_signals(std::make_unique<Signals>()) {}

CommandLoop::~CommandLoop() = default;

int CommandLoop::InterruptCount() const {
    return g_interrupts;
}

std::shared_ptr<void> CommandLoop::WatchFd(int fd, std::function<void()> pump) {
    auto* watch = new Watch{this, fd, std::move(pump)};
    m_watches[watch] = watch;
    return std::shared_ptr<Watch>(watch, [](Watch* gone) {
        gone->loop->m_watches.erase(gone);
        delete gone;
    });
}

void CommandLoop::Wait(int timeoutMs) {
    // A pump may end any watch, its own included: each is looked up again before it runs.
    const auto pumpEach = [this](const std::vector<Watch*>& watches) {
        for (Watch* watch : watches) {
            if (m_watches.count(watch) != 0) {
                watch->pump();
            }
        }
    };
    std::vector<Watch*> watches;
    for (const auto& [key, watch] : m_watches) {
        watches.push_back(watch);
    }
    pumpEach(watches);
    if (m_quit) {
        return;
    }
    std::vector<pollfd> fds;
    fds.push_back({m_signals->pipe[0], POLLIN, 0});
    watches.clear();
    for (const auto& [key, watch] : m_watches) {
        fds.push_back({watch->fd, POLLIN, 0});
        watches.push_back(watch);
    }
    if (poll(fds.data(), fds.size(), timeoutMs) <= 0) {
        return; // the timeout, or a signal that the next round counts
    }
    m_signals->Drain();
    std::vector<Watch*> readable;
    for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents != 0) {
            readable.push_back(watches[i - 1]);
        }
    }
    pumpEach(readable);
}
