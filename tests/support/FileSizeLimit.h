// Limits the size of files this process may write for one scope, so that a write fails part-way
// with EFBIG ("File too large"): a full disk without filling one. Windows has no such limit:
// a test that needs one starts with LC_NEEDS_FILE_SIZE_LIMIT(), which skips it there.
#pragma once

#ifdef _WIN32

#include <gtest/gtest.h>

#define LC_NEEDS_FILE_SIZE_LIMIT() GTEST_SKIP() << "Windows has no per-process file size limit"

class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long) {}
};

#else

#include <csignal>
#include <sys/resource.h>

#define LC_NEEDS_FILE_SIZE_LIMIT() static_cast<void>(0)

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of killing us
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

#endif
