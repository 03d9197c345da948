#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name that no other writer picks: ".<name>.<random>" beside the final file. The final
// name is shortened so the temporary one stays within the usual 255-byte name limit.
std::string TempNameFor(const std::string& path) {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = dir + "." + name.substr(0, 200) + ".";
    for (int i = 0; i < 8; ++i) {
        temp += kChars[random() % (sizeof(kChars) - 1)];
    }
    return temp;
}

} // namespace

AtomicFile::AtomicFile(std::string path) : m_path(std::move(path)) {}

AtomicFile::~AtomicFile() {
    Discard();
}

void AtomicFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

bool AtomicFile::Fail(const char* what, int err) {
    m_failed = true;
    m_reason = std::strerror(err);
    m_error = std::string(what) + " " + m_path + ": " + m_reason;
    Discard();
    return false;
}

bool AtomicFile::Open() {
    if (m_failed) {
        return false;
    }
    if (m_fd >= 0) {
        return true;
    }
    if (m_path.empty()) {
        return Fail("cannot create", ENOENT);
    }
    // O_EXCL with our own random name rather than mkstemp: mkstemp creates with 0600, while the
    // file should get the permissions of a plain create (0666 less the umask).
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = TempNameFor(m_path);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
        if (fd >= 0) {
            m_fd = fd;
            m_tempPath = std::move(temp);
            return true;
        }
        if (errno != EEXIST && errno != EINTR) {
            return Fail("cannot create", errno);
        }
    }
    return Fail("cannot create", EEXIST);
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (m_failed) {
        return false;
    }
    if (m_fd < 0) {
        return Fail("cannot write", EBADF);
    }
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail("cannot write", errno);
        }
        if (n == 0) { // no progress and no error: treat as a full device rather than spin
            return Fail("cannot write", ENOSPC);
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFile::Commit(bool durable) {
    if (m_failed) {
        return false;
    }
    if (m_fd < 0) {
        return Fail("cannot write", EBADF);
    }
    if (durable && ::fsync(m_fd) != 0) {
        return Fail("cannot write", errno);
    }
    // close() can be the first to report a failed write (NFS, quotas).
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        return Fail("cannot write", errno);
    }
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        return Fail("cannot save", errno);
    }
    m_tempPath.clear();
    if (durable) {
        // Makes the rename itself survive a crash. The new file is in place whatever this
        // returns, and some file systems refuse fsync on a directory, so the result is not a
        // failure of the save.
        const int dir = ::open(DirectoryOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, bool durable,
                         std::string* error) {
    AtomicFile file(path);
    if (file.Open() && file.Write(data, size) && file.Commit(durable)) {
        return true;
    }
    if (error) {
        *error = file.Error();
    }
    return false;
}
