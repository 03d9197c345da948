// What a shell command prints, its standard output and error together: the tests read the
// documents they check back with poppler's and qpdf's tools.
#pragma once

#include <cstdio>
#include <string>

inline std::string CommandOutput(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return out;
}
