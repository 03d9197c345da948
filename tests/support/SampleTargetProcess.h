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
    // How to start a target that is not a native program (the Windows build under Wine).
    struct Launch {
        // Words before the executable, e.g. {"wine"}, and "NAME=value" environment entries.
        std::vector<std::string> launcher;
        std::vector<std::string> environment;
        // The log's path as the target is told it (empty: logPath as it is).
        std::string logArg;
    };

    // executable: the built sample-target; displayEnv: "DISPLAY=:N"; logPath: a fresh file.
    SampleTargetProcess(const std::string& executable, const std::string& displayEnv,
                        const std::string& logPath, std::vector<std::string> args = {},
                        const Launch& launch = {});

    // Waits for the "ready" line; false when the window did not come up in time.
    bool WaitReady(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The window's id, once ready.
    std::uint64_t Window() const { return m_window; }
    // For a target whose logged id is not its X window (a HWND under Wine): the X window.
    void SetWindow(std::uint64_t window) { m_window = window; }
    // Every line logged so far, the "ready" line included.
    std::vector<std::string> LogLines() const;
    // The rest of every logged line that begins with `prefix`: "chord " gives "ctrl+Home", ...
    std::vector<std::string> LinesAfter(const std::string& prefix) const;
    // Waits until the log holds `count` lines equal to `line` (at least).
    bool WaitForLine(const std::string& line, int count = 1,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    ChildProcess& Process() { return m_process; }

private:
    std::string m_logPath;
    ChildProcess m_process;
    std::uint64_t m_window = 0;
};
