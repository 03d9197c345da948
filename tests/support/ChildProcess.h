// A process the test started; stopped (SIGTERM, then SIGKILL) and reaped when it goes away.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
  public:
    ChildProcess() = default;
    // Starts argv[0] (searched in PATH) with extra "NAME=value" entries added to the environment.
    // keepFd: a descriptor the child keeps open (-1 for none); stdout/stderr go to logPath when
    // given, else are inherited.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::vector<std::string>& extraEnv = {}, int keepFd = -1,
                 const std::string& logPath = "", const std::string& workDir = "");
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    bool Running();
    // Waits for the child to end by itself; its exit status, or nothing on timeout.
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    void Signal(int signal);
    // SIGTERM, a grace period, then SIGKILL; always reaps.
    void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

  private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};
