/*
 * Turns SIGINT and SIGTERM into an ordinary event of the FLTK loop by way of a pipe. The
 * constructor opens the pipe, installs one handler for both signals and has FLTK watch the read
 * end. The handler does no more than write a byte, as little else is allowed in signal context;
 * OnReadable then runs from the loop and cancels the open modal windows.
 */
#include "ui/fltk/FltkQuitSignals.h"

#include <FL/Fl.H>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "ui/fltk/FltkModalLoop.h"

namespace {
constexpr int kSignals[] = {SIGINT, SIGTERM};

// Read only by the signal handler; set while one FltkQuitSignals is installed.
volatile sig_atomic_t g_writeFd = -1;
struct sigaction g_previous[2];

extern "C" void OnQuitSignal(int) {
    // write() may change errno, and the interrupted code may be about to read it.
    const int savedErrno = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already holds a pending request.
        [[maybe_unused]] const ssize_t n = write(fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

FltkQuitSignals::FltkQuitSignals() {
    if (g_writeFd >= 0) {
        return; // one watcher per process
    }
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    m_readFd = fds[0];
    m_writeFd = fds[1];
    // Set before the handlers go in, so that a signal arriving right after sigaction() finds the
    // pipe.
    g_writeFd = m_writeFd;

    struct sigaction action {};
    action.sa_handler = &OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        if (sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
            // If SIGTERM fails (i = 1), SIGINT (j = 0) gets its previous handler back before the
            // pipe is closed.
            for (int j = 0; j < i; ++j) {
                sigaction(kSignals[j], &g_previous[j], nullptr);
            }
            g_writeFd = -1;
            close(m_readFd);
            close(m_writeFd);
            m_readFd = m_writeFd = -1;
            return;
        }
    }
    Fl::add_fd(m_readFd, FL_READ, &FltkQuitSignals::OnReadable, this);
    m_installed = true;
}

FltkQuitSignals::~FltkQuitSignals() {
    if (!m_installed) {
        return;
    }
    // The handlers go before the pipe, so that a late signal does not write to a closed
    // descriptor.
    for (int i = 0; i < 2; ++i) {
        sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    g_writeFd = -1;
    Fl::remove_fd(m_readFd);
    close(m_readFd);
    close(m_writeFd);
}

void FltkQuitSignals::OnReadable(int fd, void*) {
    char buffer[64];
    // Empties the pipe, so that several waiting signals make one cancel. The read end does not
    // block: read() returns -1 once nothing is left, which ends the loop.
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    CancelAllModalLoops();
}
