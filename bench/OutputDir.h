// Where the benchmarks put their files: a fresh directory on /dev/shm when it exists (so the
// disk does not drown the differences), removed at exit.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace bench {

class OutputDirectory {
public:
    OutputDirectory() {
        m_path =
            (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/lc-bench-XXXXXX");
        if (mkdtemp(m_path.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
    }
    ~OutputDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    OutputDirectory(const OutputDirectory&) = delete;
    OutputDirectory& operator=(const OutputDirectory&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The one directory of this run.
inline std::string OutputDir() {
    static const OutputDirectory dir;
    return dir.Path();
}

} // namespace bench
