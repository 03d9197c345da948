#include "base/NativeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace native_file {

bool CreateNew(const std::string& path, int& fd, bool& exists, std::string& reason) {
    // O_EXCL with the caller's own random name rather than mkstemp: mkstemp creates with 0600,
    // while the file should get the permissions of a plain create (0666 less the umask).
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    } while (fd < 0 && errno == EINTR);
    exists = fd < 0 && errno == EEXIST;
    return ErrnoResult(fd >= 0, reason);
}

bool WriteSome(int fd, const void* data, std::size_t size, std::size_t& written,
               std::string& reason) {
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    written = n > 0 ? static_cast<std::size_t>(n) : 0;
    return ErrnoResult(n >= 0, reason);
}

bool Flush(int fd, std::string& reason) {
    return ErrnoResult(::fsync(fd) == 0, reason);
}

bool Close(int fd, std::string& reason) {
    // close() can be the first to report a failed write (NFS, quotas). EINTR leaves the
    // descriptor closed on Linux.
    return ErrnoResult(::close(fd) == 0 || errno == EINTR, reason);
}

void Remove(const std::string& path) {
    ::unlink(path.c_str());
}

bool Replace(const std::string& from, const std::string& to, std::string& reason) {
    return ErrnoResult(::rename(from.c_str(), to.c_str()) == 0, reason);
}

void SyncDirectoryOf(const std::string& path) {
    const std::size_t start = FileNameStart(path);
    const std::string dir = start == 0 ? "." : start == 1 ? "/" : path.substr(0, start - 1);
    // Some file systems refuse fsync on a directory; the new file is in place either way.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

std::size_t FileNameStart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

} // namespace native_file
