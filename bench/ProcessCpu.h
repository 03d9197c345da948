// Time on the CPU of all a process's threads in milliseconds, to the nanosecond, from
// /proc/<pid>/task/*/schedstat: what utime + stime count in clock ticks.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>

inline double ScheduledMs(pid_t pid) {
    double ns = 0;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu) {
            ns += onCpu;
        }
    }
    return ns / 1e6;
}
