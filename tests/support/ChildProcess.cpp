/*
 * Runs a program through fork and exec and tracks it by process id until it has been reaped.
 * Running() polls without blocking and stores the exit status; Wait(), Signal() and Stop() all go
 * through it. An m_pid of -1 means there is nothing to manage, whether never started, moved away
 * or stopped.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnv, int keepFd,
                           const std::string& logPath, const std::string& workDir) {
    if (argv.empty()) {
        return;
    }
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    // A failed fork leaves -1 here, so Started() is false. A failed exec still counts as started
    // and shows up later as exit status 127.
    m_pid = fork();
    if (m_pid == 0) {
        for (const auto& e : extraEnv) {
            putenv(const_cast<char*>(e.c_str()));
        }
        if (!logPath.empty()) {
            const int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
        }
        if (!workDir.empty() && chdir(workDir.c_str()) != 0) {
            _exit(126);
        }
        // Close every inherited descriptor but the standard ones and keepFd.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keepFd) {
                close(fd);
            }
        }
        // A process group of its own keeps terminal signals such as Ctrl+C, sent to the test's
        // group, from reaching the child.
        setpgid(0, 0);
        execvp(args[0], args.data());
        _exit(127);
    }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(other.m_pid), m_status(other.m_status) {
    // Otherwise both objects would own the process, and the moved-from destructor would stop it.
    other.m_pid = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Stop();
        m_pid = other.m_pid;
        m_status = other.m_status;
        other.m_pid = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    Stop();
}

bool ChildProcess::Running() {
    // With -1, waitpid would reap an arbitrary child; once a status is stored, the id may belong
    // to another process.
    if (m_pid <= 0 || m_status) {
        return false;
    }
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        // Exit code 3 gives 3; death by SIGTERM (15) gives 128 + 15 = 143.
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return r == 0;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_status;
}

void ChildProcess::Signal(int signal) {
    if (Running()) {
        kill(m_pid, signal);
    }
}

void ChildProcess::Stop(std::chrono::milliseconds grace) {
    if (m_pid <= 0) {
        return;
    }
    if (Running()) {
        kill(m_pid, SIGTERM);
        if (!Wait(grace)) {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_status = 128 + SIGKILL;
        }
    }
    m_pid = -1;
}
