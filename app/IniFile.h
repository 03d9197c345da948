// Our INI engine: reads and writes one key of one section of an initialization file, as the
// Windows profile functions do, and keeps every other byte of the file as it found it.
//
// Format: "[section]" lines open a section; "key=value" lines inside it hold values. Section
// and key names match without regard to ASCII case and without the blanks (space, tab) around
// them. A value is everything after the first "=" up to the line end, taken as it stands (no
// trimming, no quotes), so whatever the program writes reads back unchanged. Lines starting with
// ";" and lines without "=" are no keys. Of duplicate sections or keys the first one counts, for
// reads and writes alike. Lines end in "\n" or "\r\n"; a rewritten line keeps its own ending.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Room of the profile reader's buffer, NUL included: values read back cut to 255 characters.
constexpr std::size_t kIniValueBufferSize = 256;

// The value of key in the first section named section of an INI text; nullopt when the
// section or the key is missing.
std::optional<std::string_view> IniFindValue(std::string_view text, std::string_view section,
                                             std::string_view key);

// Whether the first section named section of the file holds key; false for a missing or
// unreadable file.
bool IniHasKey(const std::string& path, const std::string& section, const std::string& key);

// The text with key set to value in section: the key's line rewritten in place, or a new line
// after the section's last key, or a new section at the end. Every other line stays as it is.
// New lines end like the text's first line (the platform's line end for a text without one).
std::string IniSetValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value);

// What GetPrivateProfileStringA gives: the value, or the default when the file (missing or
// unreadable), the section or the key is missing; up to its first NUL or stray carriage
// return, at most 255 characters.
std::string IniReadString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& defaultValue);

// What WritePrivateProfileStringA does: sets the key, adding the key, the section and the file as
// needed. The new file replaces the old one only once it is complete and on disk; on failure the
// old file stays untouched, no temporary file stays behind, and the result is false with the
// reason in *reason (the system's strerror text for I/O failures). A file that exists but
// cannot be read is not overwritten. Names and values that would break the file's lines (line
// breaks, NUL, "=" or "]" in names) are refused.
bool IniWriteString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value, std::string* reason = nullptr);

// Many keys of one file set in memory and put on disk at once, so that a failure leaves the old
// file whole rather than holding a mix of old and new values. The bytes are those that
// IniWriteString would leave after the same keys one by one.
class IniFileEdit {
public:
    // Reads the file; a missing one starts empty.
    explicit IniFileEdit(std::string path);

    // As IniWriteString, in memory. False with the reason when the name or value is refused,
    // or the file could not be read (it is then never overwritten).
    bool Set(const std::string& section, const std::string& key, const std::string& value,
             std::string* reason = nullptr);
    // Whether the text as edited so far holds the key.
    bool Has(const std::string& section, const std::string& key) const;
    // Writes the file when a key changed. False with the reason when it could not be written or
    // read; the old file then stays as it was.
    bool Commit(std::string* reason = nullptr);

private:
    std::string m_path;
    std::string m_loaded;
    std::string m_text;
    std::string m_loadError; // empty when the file was read or is missing
};
