/*
 * Binds program variables to keys in a section of an INI file, with the flag bRead choosing
 * between reading and writing. The constructor settles path and section; Exchange then reads
 * through GetText or writes through WriteString, with integers stored as decimal text. Each write
 * goes straight to the file unless BeginWrites came first: then the writes gather in an
 * IniFileEdit until CommitWrites. Reads take the file itself, not the gathered edits. A section
 * passed to a call stays current for the later ones.
 */
#include "app/ProfileFile.h"

#include <algorithm>
#include <cstring>

#include "app/IniFile.h"
#include "base/TextConversion.h"
#include "ui/Ui.h"
#include "ui/WinApp.h"

namespace {

// A path split as _splitpath splits it; POSIX paths have no drive and only "/" separates.
struct PathParts {
    std::string drive;
    std::string dir; // ends in its separator, or is empty
    std::string fname;
    std::string ext;
};

bool HasDrive(const std::string& path) {
    return path.size() >= 2 && path[1] == ':';
}

// Joining the four parts gives the path back. Windows style splits "C:\apps\tool.exe" into "C:",
// "\apps\", "tool" and ".exe".
PathParts SplitPath(const std::string& path, PathStyle style) {
    PathParts parts;
    std::string rest = path;
    if (style == PathStyle::Windows && HasDrive(rest)) {
        parts.drive = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    const char* separators = style == PathStyle::Windows ? "\\/" : "/";
    const std::size_t lastSeparator = rest.find_last_of(separators);
    if (lastSeparator != std::string::npos) {
        parts.dir = rest.substr(0, lastSeparator + 1);
        rest.erase(0, lastSeparator + 1);
    }
    // The directory is already cut off here, so a dot in a folder name is not taken for an
    // extension: "/a.b/tool" has none. Without a dot, substr runs to the end and fname takes the
    // whole name.
    const std::size_t dot = rest.rfind('.');
    parts.fname = rest.substr(0, dot);
    if (dot != std::string::npos) {
        parts.ext = rest.substr(dot);
    }
    return parts;
}

// The directory that relative names resolve against, ending in the separator.
std::string BaseDirectory(bool bExeDir, const ProcessPaths& paths, PathStyle style) {
    if (bExeDir) {
        const PathParts module = SplitPath(paths.moduleFileName, style);
        return module.drive + module.dir;
    }
    std::string dir = paths.currentDirectory;
    if (style == PathStyle::Windows) {
        while (!dir.empty() && dir.back() == '\\') {
            dir.pop_back();
        }
    }
    // Trailing separators are removed so that exactly one can be added. The root "/" shrinks to an
    // empty string and becomes "/" again below.
    while (!dir.empty() && dir.back() == '/') {
        dir.pop_back();
    }
    return dir + (style == PathStyle::Windows ? '\\' : '/');
}

bool IsAbsolute(const std::string& path, PathStyle style) {
    if (style == PathStyle::Posix) {
        return !path.empty() && path.front() == '/';
    }
    // A drive, also a drive-relative "C:name", or a network name. A single leading backslash
    // is not enough: such a name gets the base in front of it.
    return HasDrive(path) || path.starts_with("\\\\");
}

} // namespace

CProfileFile::CProfileFile(const std::string& file, const std::string& section, bool bExeDir)
    : CProfileFile(file, section, bExeDir, CurrentProcessPaths()) {}

CProfileFile::CProfileFile(const std::string& file, const std::string& section, bool bExeDir,
                           const ProcessPaths& paths, PathStyle style)
    : m_bExeDir(bExeDir ? 1 : 0), m_sFile(file), m_sSection(section) {
    // An empty name has to be replaced before the path is made absolute; otherwise it would turn
    // into the bare directory.
    if (m_sFile.empty()) {
        m_sFile = DefaultIniPath(m_bExeDir != 0, paths, style);
    }
    MakeAbsolutePath(m_sFile, bExeDir, paths, style);
    if (m_sSection.empty()) {
        m_sSection = DefaultSection();
    }
}

// Writes still pending at this point are dropped; only CommitWrites puts them on disk.
CProfileFile::~CProfileFile() = default;

// Null means "keep the current section". Any other value replaces m_sSection for good, not just
// for one call.
void CProfileFile::UseSection(const char* section) {
    if (section != nullptr) {
        m_sSection = section;
    }
}

// A read succeeds whenever there is a variable to fill: a missing key or file yields nDefault
// rather than false. Only a write can fail for reasons of the file.
bool CProfileFile::Exchange(bool bRead, std::int32_t* value, const std::string& key,
                            const char* section, std::int32_t nDefault) {
    if (value == nullptr) {
        m_sError = "no variable to exchange";
        return false;
    }
    if (bRead) {
        *value = GetInt(key, nDefault, section);
        return true;
    }
    return WriteInt(key, *value, section);
}

bool CProfileFile::Exchange(bool bRead, std::string* value, const std::string& key,
                            const char* section, const char* szDefault) {
    if (value == nullptr) {
        m_sError = "no variable to exchange";
        return false;
    }
    if (bRead) {
        *value = GetString(key, szDefault, section);
        return true;
    }
    return WriteString(key, *value, section);
}

bool CProfileFile::ExchangeOptional(bool bRead, std::int32_t* value, const std::string& key,
                                    std::int32_t nDefault) {
    // A value equal to its default is left out of a file that lacks the key. If the file holds 5
    // and the value returns to a default of 0, the key is there, so 0 is written; skipping it
    // would bring the 5 back at the next read.
    if (value != nullptr && !bRead && *value == nDefault && !HasKey(key)) {
        m_sError.clear();
        return true;
    }
    return Exchange(bRead, value, key, nullptr, nDefault);
}

bool CProfileFile::ExchangeOptional(bool bRead, std::string* value, const std::string& key,
                                    const std::string& szDefault) {
    if (value != nullptr && !bRead && *value == szDefault && !HasKey(key)) {
        m_sError.clear();
        return true;
    }
    return Exchange(bRead, value, key, nullptr, szDefault.c_str());
}

bool CProfileFile::HasKey(const std::string& key) {
    // During a batch the edited text is asked, so a key set earlier in the same batch counts as
    // present.
    if (m_pendingWrites) {
        return m_pendingWrites->Has(m_sSection, key);
    }
    return IniHasKey(m_sFile, m_sSection, key);
}

// The default travels as text through the same conversion. It stands in only for a missing key: a
// key with an empty value hands the empty text to TextToInt.
std::int32_t CProfileFile::GetInt(const std::string& key, std::int32_t nDefault,
                                  const char* section) {
    const std::string defaultText = std::to_string(nDefault);
    return TextToInt(GetText(key, section, defaultText.c_str()));
}

std::string CProfileFile::GetString(const std::string& key, const char* szDefault,
                                    const char* section) {
    return GetText(key, section, szDefault);
}

// The pointer returned leads into m_szValue, which the next read overwrites, so callers convert or
// copy the text at once.
const char* CProfileFile::GetText(const std::string& key, const char* section,
                                  const char* szDefault) {
    UseSection(section);
    const std::string value =
        ReadProfileString(m_sFile, m_sSection, key, szDefault != nullptr ? szDefault : "");
    // The reader gives at most 255 characters and no NUL inside, so this always fits.
    const std::size_t length = std::min(value.size(), sizeof m_szValue - 1);
    std::memcpy(m_szValue, value.data(), length);
    m_szValue[length] = '\0';
    return m_szValue;
}

bool CProfileFile::WriteInt(const std::string& key, std::int32_t value, const char* section) {
    return WriteString(key, std::to_string(value), section);
}

bool CProfileFile::WriteString(const std::string& key, const std::string& value,
                               const char* section) {
    UseSection(section);
    // Cleared first, so that after a successful write no reason from an earlier failure remains.
    m_sError.clear();
    if (m_pendingWrites) {
        return m_pendingWrites->Set(m_sSection, key, value, &m_sError);
    }
    return IniWriteString(m_sFile, m_sSection, key, value, &m_sError);
}

// Loads the file now and works on that copy. Calling it again before CommitWrites starts over and
// discards the gathered writes.
void CProfileFile::BeginWrites() {
    m_pendingWrites = std::make_unique<IniFileEdit>(m_sFile);
}

bool CProfileFile::CommitWrites() {
    m_sError.clear();
    if (!m_pendingWrites) {
        return true;
    }
    const bool written = m_pendingWrites->Commit(&m_sError);
    // The batch ends even when the commit failed; later writes go straight to the file again, and
    // a retry has to set its keys anew.
    m_pendingWrites.reset();
    return written;
}

std::string CProfileFile::ReadProfileString(const std::string& file, const std::string& section,
                                            const std::string& key, const std::string& szDefault) {
    return IniReadString(file, section, key, szDefault);
}

void CProfileFile::MakeAbsolutePath(std::string& path, bool bExeDir) {
    MakeAbsolutePath(path, bExeDir, CurrentProcessPaths());
}

// A relative "config.txt" with the module "/opt/app/tool" and bExeDir set becomes
// "/opt/app/config.txt". A path that is already absolute is left alone, so a second call changes
// nothing.
void CProfileFile::MakeAbsolutePath(std::string& path, bool bExeDir, const ProcessPaths& paths,
                                    PathStyle style) {
    if (!IsAbsolute(path, style)) {
        path.insert(0, BaseDirectory(bExeDir, paths, style));
    }
}

std::string CProfileFile::DefaultIniPath(bool bExeDir) {
    return DefaultIniPath(bExeDir, CurrentProcessPaths());
}

// The module's name with its extension replaced, in the base directory: "C:\apps\tool.exe" gives
// "C:\apps\tool.ini" when bExeDir is set.
std::string CProfileFile::DefaultIniPath(bool bExeDir, const ProcessPaths& paths, PathStyle style) {
    return BaseDirectory(bExeDir, paths, style) + SplitPath(paths.moduleFileName, style).fname +
           ".ini";
}

// Without an application object the section name stays empty.
std::string CProfileFile::DefaultSection() {
    const CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pszAppName : std::string();
}

ProcessPaths CProfileFile::CurrentProcessPaths() {
    return {Ui().GetModuleFileName(), Ui().GetCurrentDirectory()};
}
