/*
 * Collects bytes in a temporary file and renames it over the final path once they are complete.
 * The calls must come in the order Open, Write as often as needed, Commit. Whatever fails goes
 * through Fail, which records the reason and cleans up; from then on these calls return false and
 * the first reason stays. m_fd and m_tempPath record what still has to be closed or removed, which
 * is what Discard and the destructor go by.
 */
#include "base/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "base/NativeFile.h"

namespace {

// A name that no other writer picks: ".<name>.<random>" beside the final file. The final
// name is shortened so the temporary one stays within the usual 255-byte name limit.
std::string TempNameFor(const std::string& path) {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::size_t start = native_file::FileNameStart(path);
    // The 200 counts bytes of the file name, so the result has at most 1 + 200 + 1 + 8 = 210. For
    // "/x/a.bmp" it is "/x/.a.bmp." and eight random characters.
    std::string temp = path.substr(0, start) + "." + path.substr(start, 200) + ".";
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
        std::string ignored;
        native_file::Close(m_fd, ignored);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        native_file::Remove(m_tempPath);
        m_tempPath.clear();
    }
}

bool AtomicFile::Fail(const char* what, const std::string& reason) {
    m_failed = true;
    m_reason = reason;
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
        return Fail("cannot create", std::strerror(ENOENT));
    }
    std::string reason = std::strerror(EEXIST);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temp = TempNameFor(m_path);
        int fd = -1;
        bool exists = false;
        if (native_file::CreateNew(temp, fd, exists, reason)) {
            m_fd = fd;
            m_tempPath = std::move(temp);
            return true;
        }
        // Only a taken name is worth another try; with any other error a new name would not help.
        if (!exists) {
            break;
        }
    }
    return Fail("cannot create", reason);
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (m_failed) {
        return false;
    }
    if (m_fd < 0) {
        return Fail("cannot write", std::strerror(EBADF));
    }
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        std::size_t written = 0;
        std::string reason;
        if (!native_file::WriteSome(m_fd, p, size, written, reason)) {
            return Fail("cannot write", reason);
        }
        if (written == 0) { // no progress and no error: a full device, rather than spin
            return Fail("cannot write", std::strerror(ENOSPC));
        }
        // One call may take only part: of 10 bytes with 4 written, the next pass offers the
        // remaining 6.
        p += written;
        size -= written;
    }
    return true;
}

bool AtomicFile::Commit(bool durable) {
    if (m_failed) {
        return false;
    }
    if (m_fd < 0) {
        return Fail("cannot write", std::strerror(EBADF));
    }
    std::string reason;
    // The data must reach the disk before the rename, or a power cut could leave the final name on
    // incomplete contents.
    if (durable && !native_file::Flush(m_fd, reason)) {
        return Fail("cannot write", reason);
    }
    const int fd = m_fd;
    // Cleared before closing, so that Discard does not close the same number again after a failed
    // Close; another thread may have it by then.
    m_fd = -1;
    if (!native_file::Close(fd, reason)) {
        return Fail("cannot write", reason);
    }
    if (!native_file::Replace(m_tempPath, m_path, reason)) {
        return Fail("cannot save", reason);
    }
    // The temporary name no longer exists, so the destructor must not try to remove it.
    m_tempPath.clear();
    if (durable) {
        native_file::SyncDirectoryOf(m_path);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, bool durable,
                         std::string& error) {
    AtomicFile file(path);
    if (file.Open() && file.Write(data, size) && file.Commit(durable)) {
        return true;
    }
    error = file.Error();
    return false;
}
