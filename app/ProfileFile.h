// CProfileFile: named values in one section of an initialization file. One exchange operation
// per type moves a value between a variable and the file in either direction, so that one
// routine with a direction flag both loads and saves a whole record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class IniFileEdit;

// What the path rules need of the running process.
struct ProcessPaths {
    std::string moduleFileName;   // the executable's full path
    std::string currentDirectory; // the process's current directory
};

// Windows paths: a drive ("C:") or a "\\" network name makes a path absolute, "\" separates
// (slashes count when splitting). POSIX paths: a leading "/" makes a path absolute, "/"
// separates. Both are always built, so both are tested everywhere.
enum class PathStyle { Windows, Posix };
#ifdef _WIN32
constexpr PathStyle kNativePathStyle = PathStyle::Windows;
#else
constexpr PathStyle kNativePathStyle = PathStyle::Posix;
#endif

class CProfileFile {
public:
    // file: empty for DefaultIniPath; relative names resolve against the executable's
    // directory (bExeDir) or the current directory. section: empty for DefaultSection.
    CProfileFile(const std::string& file, const std::string& section, bool bExeDir);
    CProfileFile(const std::string& file, const std::string& section, bool bExeDir,
                 const ProcessPaths& paths, PathStyle style = kNativePathStyle);
    virtual ~CProfileFile();
    CProfileFile(const CProfileFile&) = delete;
    CProfileFile& operator=(const CProfileFile&) = delete;

    // An operation given a section (non-null) switches the store to it for good. Reads never
    // fail: a missing file, section or key gives the default. Writes return whether the file
    // was written; LastError() then says why not.

    // bRead: *value = GetInt(key, nDefault, section); else WriteInt(key, *value, section).
    bool Exchange(bool bRead, std::int32_t* value, const std::string& key,
                  const char* section = nullptr, std::int32_t nDefault = 0);
    // bRead: *value = GetString(key, szDefault, section); else WriteString(key, *value, section).
    bool Exchange(bool bRead, std::string* value, const std::string& key,
                  const char* section = nullptr, const char* szDefault = nullptr);

    // For settings added after the file's first layout: as Exchange, but a save writes the key
    // only when the value differs from the default or the key is already in the section, so a
    // file that never needed the setting keeps its lines.
    bool ExchangeOptional(bool bRead, std::int32_t* value, const std::string& key,
                          std::int32_t nDefault);
    bool ExchangeOptional(bool bRead, std::string* value, const std::string& key,
                          const std::string& szDefault);
    // Whether the section holds the key (edits begun by BeginWrites included).
    bool HasKey(const std::string& key);

    // The value read as atoi reads it: a missing key gives nDefault, a value that does not start
    // with a number gives 0.
    std::int32_t GetInt(const std::string& key, std::int32_t nDefault,
                        const char* section = nullptr);
    std::string GetString(const std::string& key, const char* szDefault = nullptr,
                          const char* section = nullptr);
    // Points into this store; valid until its next read. At most 255 characters.
    const char* GetText(const std::string& key, const char* section = nullptr,
                        const char* szDefault = nullptr);
    bool WriteInt(const std::string& key, std::int32_t value, const char* section = nullptr);
    bool WriteString(const std::string& key, const std::string& value,
                     const char* section = nullptr);

    // From BeginWrites on, writes change the file in memory only; CommitWrites then puts them on
    // disk at once. A failure leaves the old file whole, never a mix of old and new values.
    void BeginWrites();
    bool CommitWrites();

    // Why the last write failed (the system's reason); empty after a write that worked.
    const std::string& LastError() const { return m_sError; }
    const std::string& File() const { return m_sFile; }
    const std::string& Section() const { return m_sSection; }

    // One read of the profile reader: the value or the default, at most 255 characters.
    static std::string ReadProfileString(const std::string& file, const std::string& section,
                                         const std::string& key, const std::string& szDefault);
    // Puts the base directory in front of a relative path; absolute paths stay unchanged.
    static void MakeAbsolutePath(std::string& path, bool bExeDir);
    static void MakeAbsolutePath(std::string& path, bool bExeDir, const ProcessPaths& paths,
                                 PathStyle style = kNativePathStyle);
    // The executable's file name with ".ini", in the executable's or the current directory.
    static std::string DefaultIniPath(bool bExeDir);
    static std::string DefaultIniPath(bool bExeDir, const ProcessPaths& paths,
                                      PathStyle style = kNativePathStyle);
    // The application's name.
    static std::string DefaultSection();

    static ProcessPaths CurrentProcessPaths();

private:
    void UseSection(const char* section);

    std::int32_t m_bExeDir;
    char m_szValue[256] = {};
    std::string m_sFile;
    std::string m_sSection;
    std::string m_sError;
    std::unique_ptr<IniFileEdit> m_pendingWrites;
};
