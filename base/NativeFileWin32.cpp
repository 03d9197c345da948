#include "base/NativeFile.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "base/Win32SystemMessage.h"

namespace native_file {

namespace {

// The system's message for the last Win32 error, worded as the C runtime's reasons beside it
// are: without a closing period ("Access denied").
std::string LastWin32Reason() {
    std::string reason = SystemMessage(GetLastError());
    if (!reason.empty() && reason.back() == '.') {
        reason.pop_back();
    }
    return reason;
}

} // namespace

bool CreateNew(const std::string& path, int& fd, bool& exists, std::string& reason) {
    // Binary, so that no byte is turned into CR LF; not inherited by programs we start.
    fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                 _S_IREAD | _S_IWRITE);
    exists = fd < 0 && errno == EEXIST;
    return ErrnoResult(fd >= 0, reason);
}

bool WriteSome(int fd, const void* data, std::size_t size, std::size_t& written,
               std::string& reason) {
    // The C runtime reports a full disk as a short write.
    const unsigned chunk = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
    const int n = ::_write(fd, data, chunk);
    written = n > 0 ? static_cast<std::size_t>(n) : 0;
    return ErrnoResult(n >= 0, reason);
}

bool Flush(int fd, std::string& reason) {
    return ErrnoResult(::_commit(fd) == 0, reason);
}

bool Close(int fd, std::string& reason) {
    return ErrnoResult(::_close(fd) == 0, reason);
}

void Remove(const std::string& path) {
    ::_unlink(path.c_str());
}

bool Replace(const std::string& from, const std::string& to, std::string& reason) {
    // The C runtime's rename refuses an existing target; MoveFileEx replaces it in one step.
    if (!MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = LastWin32Reason();
        return false;
    }
    return true;
}

void SyncDirectoryOf(const std::string&) {
    // MOVEFILE_WRITE_THROUGH already waited for the rename to reach the disk.
}

std::size_t FileNameStart(const std::string& path) {
    const auto separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

} // namespace native_file
