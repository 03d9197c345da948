/*
 * Starts the sample target and follows it purely through the log file it writes. The constructor
 * builds the command line, and the waiting methods then poll by reading the whole log again every
 * 20 ms. No read position is kept between calls, so each query sees all lines since the start.
 * WaitReady() is what fills in the window id, so it has to succeed before Window() means anything,
 * unless SetWindow() supplies the id.
 */
#include "SampleTargetProcess.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

SampleTargetProcess::SampleTargetProcess(const std::string& executable,
                                         const std::string& displayEnv, const std::string& logPath,
                                         std::vector<std::string> args, const Launch& launch)
    : m_logPath(logPath) {
    args.insert(args.begin(),
                {executable, "--log", launch.logArg.empty() ? logPath : launch.logArg});
    // Inserted second so that it ends up first: launcher {"wine"} gives wine, executable, --log,
    // path, then the caller's args.
    args.insert(args.begin(), launch.launcher.begin(), launch.launcher.end());
    std::vector<std::string> environment = launch.environment;
    environment.push_back(displayEnv);
    m_process = ChildProcess(args, environment, -1, logPath + ".out");
}

std::vector<std::string> SampleTargetProcess::LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(m_logPath);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SampleTargetProcess::LinesAfter(const std::string& prefix) const {
    std::vector<std::string> rests;
    for (const std::string& line : LogLines()) {
        // rfind with position 0 can match only at the start of the line, so a prefix found further
        // in does not count.
        if (line.rfind(prefix, 0) == 0) {
            rests.push_back(line.substr(prefix.size()));
        }
    }
    return rests;
}

bool SampleTargetProcess::WaitReady(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline && m_process.Running()) {
        for (const auto& line : LogLines()) {
            if (line.rfind("ready 0x", 0) == 0) {
                // Skips the 6 characters of "ready ": "ready 0x1a" is read from "0x1a" and gives
                // 26. An id of 0 fails at once, without waiting for the timeout.
                m_window = std::strtoull(line.c_str() + 6, nullptr, 16);
                return m_window != 0;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Lines logged before the call count too, so to wait for a repeat, ask for a higher count. The log
// is read before the deadline is checked, so even a zero timeout looks once.
bool SampleTargetProcess::WaitForLine(const std::string& line, int count,
                                      std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto lines = LogLines();
        if (std::count(lines.begin(), lines.end(), line) >= count) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
