// tools/sample-target started for a test: waits until its window is drawn, gives its window id
// and reads the lines it logs (keys received, layer changes). Stopped when it goes away.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"

class SampleTargetProcess {
  public:
    // executable: the built sample-target; displayEnv: "DISPLAY=:N"; logPath: a fresh file.
    SampleTargetProcess(const std::string& executable, const std::string& displayEnv,
                        const std::string& logPath, std::vector<std::string> args = {});

    // Waits for the "ready" line; false when the window did not come up in time.
    bool WaitReady(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The window's id, once ready.
    std::uint64_t Window() const { return m_window; }
    // Every line logged so far, the "ready" line included.
    std::vector<std::string> LogLines() const;
    // Waits until the log holds `count` lines equal to `line` (at least).
    bool WaitForLine(const std::string& line, int count = 1,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    ChildProcess& Process() { return m_process; }

  private:
    std::string m_logPath;
    ChildProcess m_process;
    std::uint64_t m_window = 0;
};
