// The few file operations AtomicFile needs, each on its own system's terms (POSIX calls, or the
// Win32 and C runtime calls on Windows). Failures come back as the system's reason in words.
#pragma once

#include <cstddef>
#include <string>

namespace native_file {

// Creates a file that must not exist yet, for writing, with the permissions a plain create
// gives. exists is set when the name was taken, so that the caller can pick another.
bool CreateNew(const std::string& path, int& fd, bool& exists, std::string& reason);
// Writes some of the bytes; written says how many (0 only when the device takes no more).
bool WriteSome(int fd, const void* data, std::size_t size, std::size_t& written,
               std::string& reason);
// Flushes the file's data to the disk.
bool Flush(int fd, std::string& reason);
bool Close(int fd, std::string& reason);
void Remove(const std::string& path);
// Renames from over to, replacing a file of that name in one step.
bool Replace(const std::string& from, const std::string& to, std::string& reason);
// Makes a rename in the directory durable where the system allows it; failures do not matter.
void SyncDirectoryOf(const std::string& path);

// Where a path's file name starts (after the last separator), 0 for a bare name.
std::size_t FileNameStart(const std::string& path);

// For the calls above that report through errno: ok as it is; when not ok, also the C
// library's reason for errno in reason.
bool ErrnoResult(bool ok, std::string& reason);

} // namespace native_file
