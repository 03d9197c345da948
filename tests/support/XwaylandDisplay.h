// The display an Xwayland process serves, read from its command line in /proc.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// The ":N" argument of the process whose /proc folder this is; empty when it has none.
inline std::string DisplayArgumentOf(const std::filesystem::path& procEntry) {
    std::ifstream cmdline(procEntry / "cmdline");
    for (std::string arg; std::getline(cmdline, arg, '\0');) {
        if (arg.size() > 1 && arg[0] == ':') {
            return arg;
        }
    }
    return {};
}
