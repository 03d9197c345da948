/*
 * Finds and changes single keys in INI text, copying the rest byte for byte, and loads and saves
 * that text. Locate scans the lines through LineReader and Parse and returns offsets, from which
 * IniFindValue cuts the value and IniSetValue splices in the new line. IniReadString and IniHasKey
 * load the file afresh at each call. IniFileEdit loads it once, applies Set to its copy in memory
 * and writes at Commit through AtomicFile; a load failure it has stored makes its later Set and
 * Commit calls fail.
 */
#include "app/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "base/AtomicFile.h"

namespace {

#ifdef _WIN32
constexpr std::string_view kPlatformLineEnd = "\r\n";
#else
constexpr std::string_view kPlatformLineEnd = "\n";
#endif

// A settings file is a few hundred bytes; anything this large is not one, and reading it whole
// would only cost memory.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Blanks are trimmed here rather than in Parse, so " Main " matches "main" while the views of the
// text keep their full extent.
bool SameName(std::string_view a, std::string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

// One line of the text: [begin, contentEnd) is its content, [contentEnd, end) its line end
// ("\n", "\r\n", or nothing on a last line without one).
struct Line {
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
};

// Other covers blank lines, comments and lines that fit neither form; the scan passes over them
// and they are kept in the file.
enum class LineKind { Other, Section, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, untrimmed
    std::string_view value; // a key's value
};

// Leading blanks are skipped before the line is classified, so an indented header or comment still
// counts as one. " key = v" gives the name "key " and the value " v". The views point into content
// and are valid only as long as the text behind it.
ParsedLine Parse(std::string_view content) {
    ParsedLine parsed;
    std::string_view rest = content;
    while (!rest.empty() && IsBlank(rest.front())) {
        rest.remove_prefix(1);
    }
    if (rest.empty() || rest.front() == ';') {
        return parsed;
    }
    if (rest.front() == '[') {
        const std::size_t close = rest.find(']');
        // A line that opens with "[" but has no "]" is of kind Other even when it holds "=":
        // "[a=b" is neither section nor key. Text after the "]" is ignored.
        if (close != std::string_view::npos) {
            parsed.kind = LineKind::Section;
            parsed.name = rest.substr(1, close - 1);
        }
        return parsed;
    }
    // The first "=" splits the line, so a value may hold more of them: "a=b=c" is the key a with
    // the value "b=c".
    const std::size_t equals = rest.find('=');
    if (equals != std::string_view::npos) {
        parsed.kind = LineKind::Key;
        parsed.name = rest.substr(0, equals);
        parsed.value = rest.substr(equals + 1);
    }
    return parsed;
}

// Walks the lines of a text in order.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}

    // For "a=1\r\n" at the start of a text, begin is 0, contentEnd 3 and end 5. Every line found
    // spans at least one byte, so m_pos moves on at each call and the walk comes to an end.
    bool Next(Line& line) {
        if (m_pos >= m_text.size()) {
            return false;
        }
        line.begin = m_pos;
        const std::size_t newline = m_text.find('\n', m_pos);
        line.end = newline == std::string_view::npos ? m_text.size() : newline + 1;
        line.contentEnd = newline == std::string_view::npos ? m_text.size() : newline;
        // Just one carriage return is taken off; a further one before it stays in the content. The
        // first comparison keeps an empty line from looking at the byte before its own start.
        if (line.contentEnd > line.begin && m_text[line.contentEnd - 1] == '\r') {
            --line.contentEnd;
        }
        m_pos = line.end;
        return true;
    }

    std::string_view Content(const Line& line) const {
        return m_text.substr(line.begin, line.contentEnd - line.begin);
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

// Where a key stands, or would go, in a text.
struct KeyLocation {
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine;           // the key's line, when found
    Line lastEntry;         // the section's header or its last key line, when the section exists
    std::string_view value; // the key's value, when found
};

// In "[Main]\na=1\n\n[Other]\n" a search for b in Main ends at [Other] with lastEntry on "a=1",
// whose end is 11. A new key thus goes right below the last key, ahead of the blank line that
// separates the sections.
KeyLocation Locate(std::string_view text, std::string_view section, std::string_view key) {
    KeyLocation where;
    LineReader reader(text);
    Line line;
    bool inSection = false;
    while (reader.Next(line)) {
        const ParsedLine parsed = Parse(reader.Content(line));
        if (parsed.kind == LineKind::Section) {
            if (inSection) {
                break; // only the first section of that name counts
            }
            if (SameName(parsed.name, section)) {
                inSection = true;
                where.sectionFound = true;
                where.lastEntry = line;
            }
        } else if (inSection && parsed.kind == LineKind::Key) {
            where.lastEntry = line;
            if (SameName(parsed.name, key)) {
                where.keyFound = true;
                where.keyLine = line;
                where.value = parsed.value;
                break;
            }
        }
    }
    return where;
}

// The first line end decides for the whole text, also when the text mixes both kinds.
std::string_view LineEndOf(std::string_view text) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
        return kPlatformLineEnd;
    }
    return newline > 0 && text[newline - 1] == '\r' ? std::string_view("\r\n")
                                                    : std::string_view("\n");
}

bool HasLineBreakOrNul(std::string_view text) {
    // The length 3 is given because the list itself contains a NUL; without it the view would stop
    // there and NUL would not be searched for.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Why a name or value cannot be written without breaking the file's lines; empty when it can.
std::string CheckWritable(std::string_view section, std::string_view key, std::string_view value) {
    // Parse ends a section name at the first "]", so a name such as "a]b" would read back as "a"
    // and never be found again.
    if (HasLineBreakOrNul(section) || section.find(']') != std::string_view::npos) {
        return "the section name cannot be stored in an INI file";
    }
    // Parse skips leading blanks before it looks at the first character, so the test for "[" and
    // ";" has to do the same: " ;x" would be written as a key and read back as a comment.
    const std::string_view trimmedKey = TrimBlanks(key);
    if (trimmedKey.empty() || HasLineBreakOrNul(key) || key.find('=') != std::string_view::npos ||
        trimmedKey.front() == '[' || trimmedKey.front() == ';') {
        return "the key name cannot be stored in an INI file";
    }
    if (HasLineBreakOrNul(value)) {
        return "the value holds a line break or NUL, which an INI file cannot store";
    }
    return {};
}

// Missing and Failed are kept apart because a missing file may be created, while one that exists
// but could not be read must not be replaced.
enum class LoadResult { Loaded, Missing, Failed };

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// reason is set only with Failed. After a failure partway through reading, text may hold the part
// read so far, so callers use it only on Loaded.
LoadResult LoadFile(const std::string& path, std::string& text, std::string& reason) {
    text.clear();
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // Tested before ec, since status may report an error code for a file that does not exist as
    // well.
    if (status.type() == std::filesystem::file_type::not_found) {
        return LoadResult::Missing;
    }
    if (ec) {
        reason = ec.message();
        return LoadResult::Failed;
    }
    // Checked before opening: opening a FIFO would block, and a directory opens on Linux.
    if (status.type() == std::filesystem::file_type::directory) {
        reason = std::strerror(EISDIR);
        return LoadResult::Failed;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        reason = "not a regular file";
        return LoadResult::Failed;
    }
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        reason = ec.message();
        return LoadResult::Failed;
    }
    if (size > kMaxFileSize) {
        reason = std::strerror(EFBIG);
        return LoadResult::Failed;
    }
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        // The file can vanish between the status check and the open; that counts as missing, like
        // a file that was never there.
        if (errno == ENOENT) {
            return LoadResult::Missing;
        }
        reason = std::strerror(errno != 0 ? errno : EIO);
        return LoadResult::Failed;
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // The file may have grown since its size was taken.
        if (text.size() + got > kMaxFileSize) {
            reason = std::strerror(EFBIG);
            return LoadResult::Failed;
        }
        text.append(buffer, got);
    }
    // fread returns 0 both at the end of the file and on an error, so only this check tells a
    // complete text from a cut one.
    if (std::ferror(file.get())) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return LoadResult::Failed;
    }
    return LoadResult::Loaded;
}

} // namespace

// The result is a view into text, which must outlive it. A key with nothing after its "=" gives an
// empty value, not nullopt.
std::optional<std::string_view> IniFindValue(std::string_view text, std::string_view section,
                                             std::string_view key) {
    const KeyLocation where = Locate(text, section, key);
    if (!where.keyFound) {
        return std::nullopt;
    }
    return where.value;
}

// The names and the value are taken as they come; IniFileEdit::Set runs CheckWritable before it
// calls this.
std::string IniSetValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value) {
    const KeyLocation where = Locate(text, section, key);
    const std::string_view lineEnd = LineEndOf(text);
    std::string keyLine = std::string(key) + "=" + std::string(value);
    std::string result;
    // The 8 extra bytes are the most the last case adds: two brackets and three line ends of two
    // bytes each.
    result.reserve(text.size() + keyLine.size() + section.size() + 8);
    if (where.keyFound) {
        result.append(text.substr(0, where.keyLine.begin));
        result.append(keyLine);
        // Copying resumes at contentEnd, not at end, so the line keeps its own line end. The key
        // takes the caller's spelling: " Key = 1" set to 2 as "key" becomes "key=2".
        result.append(text.substr(where.keyLine.contentEnd));
        return result;
    }
    if (where.sectionFound) {
        const Line& after = where.lastEntry;
        result.append(text.substr(0, after.end));
        // Without this the new key would be joined to the value of the last line. The index is
        // valid because a header or key line is never empty.
        if (text[after.end - 1] != '\n') { // a last line without a line end
            result.append(lineEnd);
        }
        result.append(keyLine);
        result.append(lineEnd);
        result.append(text.substr(after.end));
        return result;
    }
    result.append(text);
    if (!text.empty() && text.back() != '\n') {
        result.append(lineEnd);
    }
    result.append("[").append(section).append("]").append(lineEnd);
    result.append(keyLine).append(lineEnd);
    return result;
}

std::string IniReadString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& defaultValue) {
    std::string text;
    std::string reason;
    // The default passes through the same cut as a value from the file, so one of 300 characters
    // comes back with 255.
    std::string value = defaultValue;
    if (LoadFile(path, text, reason) == LoadResult::Loaded) {
        if (const auto found = IniFindValue(text, section, key)) {
            value.assign(*found);
        }
    }
    // The profile reader's buffer: the text up to its first NUL, cut to fit with its NUL. A
    // carriage return that is not part of a line end ends the value too, so that whatever is
    // read can be written back.
    value.resize(
        std::min({value.find('\0'), value.find('\r'), value.size(), kIniValueBufferSize - 1}));
    return value;
}

bool IniHasKey(const std::string& path, const std::string& section, const std::string& key) {
    std::string text;
    std::string reason;
    return LoadFile(path, text, reason) == LoadResult::Loaded &&
           IniFindValue(text, section, key).has_value();
}

bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value, std::string* reason) {
    IniFileEdit edit(path);
    return edit.Set(section, key, value, reason) && edit.Commit(reason);
}

// A failed load leaves its reason in m_loadError, which is what later blocks Set and Commit. A
// missing file leaves it empty, so editing starts from an empty text.
IniFileEdit::IniFileEdit(std::string path) : m_path(std::move(path)) {
    if (LoadFile(m_path, m_loaded, m_loadError) == LoadResult::Failed) {
        m_loaded.clear();
    }
    // m_loaded stays as the picture of the file on disk, while Set changes only m_text.
    m_text = m_loaded;
}

bool IniFileEdit::Has(const std::string& section, const std::string& key) const {
    return IniFindValue(m_text, section, key).has_value();
}

bool IniFileEdit::Set(const std::string& section, const std::string& key, const std::string& value,
                      std::string* reason) {
    // When both apply, the reason for a refused name or value is reported ahead of the load error.
    // In either case m_text stays unchanged.
    std::string why = CheckWritable(section, key, value);
    if (why.empty() && m_loadError.empty()) {
        m_text = IniSetValue(m_text, section, key, value);
        return true;
    }
    if (reason != nullptr) {
        *reason = why.empty() ? m_loadError : why;
    }
    return false;
}

bool IniFileEdit::Commit(std::string* reason) {
    std::string why = m_loadError;
    if (why.empty()) {
        // Setting a key to the value it already has, spelled the same way, costs no write, and a
        // missing file is not created when nothing was set.
        if (m_text == m_loaded) {
            return true; // already on disk as wanted
        }
        AtomicFile file(m_path);
        // Each step runs only if the one before it succeeded, so a short write never reaches the
        // commit that replaces the old file.
        if (file.Open() && file.Write(m_text.data(), m_text.size()) && file.Commit(true)) {
            // Brings the picture of the disk up to date, so another Commit without a change in
            // between returns early.
            m_loaded = m_text;
            return true;
        }
        why = file.Reason();
    }
    if (reason != nullptr) {
        *reason = why;
    }
    return false;
}
