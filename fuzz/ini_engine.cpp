// The INI engine on any file bytes with a series of writes and reads: a write that is taken
// reads back as written (cut to 255 characters by the profile reader), changes one line or adds
// lines and leaves every other key's value alone; a refused write leaves the file as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/IniFile.h"

namespace {

// Names the settings use and spellings that collide with them, so that writes meet the keys
// and sections already in the file.
constexpr const char* kNames[] = {"Main",  "main", " MAIN\t", "m_nW", "M_nw ", "m_sImgBase",
                                  "",      " ",    "[",       "]",    ";c",    "a=b",
                                  "[Main", "x]",   "k\r",     "k\n",  "=",     "\tk"};

std::string Name(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) {
        return in.PickValueInArray(kNames);
    }
    return in.ConsumeRandomLengthString(16);
}

std::string Value(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: // about the profile reader's limit
        return std::string(in.ConsumeIntegralInRange<std::size_t>(250, 260), 'v');
    default:
        return in.ConsumeRandomLengthString(300);
    }
}

std::string_view TrimBlanks(std::string_view s) {
    const std::size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

// Names match without regard to ASCII case and the blanks around them.
bool SameName(std::string_view a, std::string_view b) {
    a = TrimBlanks(a);
    b = TrimBlanks(b);
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

bool HasLineBreakOrNul(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// What a file of lines can hold: no line breaks or NUL anywhere, no "]" in a section name, a
// key that is no comment, no section header and holds no "=".
bool Storable(const std::string& section, const std::string& key, const std::string& value) {
    const std::string_view k = TrimBlanks(key);
    return !HasLineBreakOrNul(section) && section.find(']') == std::string::npos &&
           !HasLineBreakOrNul(key) && key.find('=') == std::string::npos && !k.empty() &&
           k.front() != '[' && k.front() != ';' && !HasLineBreakOrNul(value);
}

// What the profile reader gives for a value: up to its first NUL or stray carriage return (so
// that it can be written back), at most 255 characters.
std::string AsRead(std::string_view value) {
    value =
        value.substr(0, std::min({value.find('\0'), value.find('\r'), kIniValueBufferSize - 1}));
    return std::string(value);
}

// The bytes that differ between the texts, on before's side, hold no line end: at most one
// line was rewritten, and lines were only added around it.
bool OneLineTouched(const std::string& before, const std::string& after) {
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < shorter - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    return before.find('\n', prefix) >= before.size() - suffix;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir& dir = ScratchDir();
    static const std::string path = dir / "settings.ini";
    FuzzedDataProvider in(data, size);

    // The file as the engine must see it; a missing file reads as no text.
    std::string text;
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (in.ConsumeBool()) {
        text = in.ConsumeRandomLengthString(4096);
        std::ofstream(path, std::ios::binary) << text;
    }

    for (int step = 0; step < 8 && in.remaining_bytes() > 0; ++step) {
        const std::string section = Name(in), key = Name(in), value = Value(in);
        const std::string probeSection = Name(in), probeKey = Name(in);
        const std::string what = "[" + section + "] " + key + "=" + value;

        // A read goes by the text: the value or the default, as the profile reader cuts it.
        const std::optional<std::string_view> probed = IniFindValue(text, probeSection, probeKey);
        const std::string read = IniReadString(path, probeSection, probeKey, "\x01");
        FUZZ_CHECK(read == (probed ? AsRead(*probed) : "\x01"),
                   "read [" + probeSection + "] " + probeKey + " gave " + Quoted(read));

        std::string reason;
        const bool written = IniWriteString(path, section, key, value, &reason);
        const std::string file = ReadWholeFile(path);
        const std::vector<std::string> entries = dir.Entries();
        FUZZ_CHECK(entries.size() <= 1, "a temporary file stayed behind after " + what);
        if (!written) {
            FUZZ_CHECK(!Storable(section, key, value), "refused (" + reason + "): " + what);
            FUZZ_CHECK(!reason.empty(), "refused without a reason: " + what);
            FUZZ_CHECK(file == text, "a refused write changed the file: " + what);
            continue;
        }
        const std::string updated = IniSetValue(text, section, key, value);
        FUZZ_CHECK(file == updated, "the file is not the text with the key set: " + what);
        FUZZ_CHECK(IniFindValue(updated, section, key) == std::optional<std::string_view>(value),
                   "written value not found: " + what);
        FUZZ_CHECK(IniReadString(path, section, key, "\x01") == AsRead(value),
                   "written value read back otherwise: " + what);
        FUZZ_CHECK(OneLineTouched(text, updated), "other lines changed: " + what);
        if (!(SameName(probeSection, section) && SameName(probeKey, key))) {
            FUZZ_CHECK(IniFindValue(updated, probeSection, probeKey) == probed,
                       "[" + probeSection + "] " + probeKey + " changed by " + what);
        }
        text = updated;
    }
    return 0;
}
