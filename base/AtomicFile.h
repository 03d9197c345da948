// A file that appears under its name only once it is complete: everything is written to a
// temporary file in the same directory, which is renamed over the name at the end. A failure at
// any step leaves an old file of that name untouched and no temporary file behind.
#pragma once

#include <cstddef>
#include <string>

class AtomicFile {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile(); // without a successful Commit: closes and removes the temporary file
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside the final path, with the permissions a plain create
    // would give (0666 less the umask).
    bool Open();
    // Appends all of the bytes.
    bool Write(const void* data, std::size_t size);
    // Optionally flushes to the disk (durable), closes and renames over the final path.
    bool Commit(bool durable);

    const std::string& Path() const { return m_path; }
    // What failed and the system's reason, e.g. "cannot create /x/a.bmp: No such file or
    // directory"; empty while nothing has failed.
    const std::string& Error() const { return m_error; }
    // The system's reason alone ("No such file or directory").
    const std::string& Reason() const { return m_reason; }

private:
    bool Fail(const char* what, const std::string& reason);
    void Discard();

    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_failed = false;
    std::string m_error;
    std::string m_reason;
};

// Writes the whole of data to path through an AtomicFile. False with what failed and why in
// error.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, bool durable,
                         std::string& error);
