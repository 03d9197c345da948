/*
 * Turns typed key descriptions into modifier bits and keysyms, and back into one stored spelling.
 * ParseKeys cuts the text at blanks, ParseChord strips the modifiers from each piece, and
 * KeysymFromName looks up the name that remains. The way back uses the name kept in the chord, not
 * its keysym, so a key with several names keeps the one the user typed. A failed parse leaves the
 * sequence empty and a sentence for the user in error.
 */
#include "base/Keys.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/KeysymNames.h"

namespace {
struct ModifierWord {
    const char* word;
    std::uint8_t bit;
};

// The words for each modifier; the first of each bit is the one the stored form writes, in
// this order.
constexpr ModifierWord kModifierWords[] = {
    {"ctrl", kModCtrl},   {"shift", kModShift},  {"alt", kModAlt},
    {"super", kModSuper}, {"control", kModCtrl}, {"meta", kModAlt},
};
constexpr std::uint8_t kModifierOrder[] = {kModCtrl, kModShift, kModAlt, kModSuper};

// A line break is not a blank here: it becomes part of the key name, which then fails the lookup.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Only the typed word is lowered, so the words in kModifierWords must be in lower case themselves.
std::optional<std::uint8_t> ModifierOf(std::string_view word) {
    for (const ModifierWord& modifier : kModifierWords) {
        const std::string_view name = modifier.word;
        if (word.size() == name.size() &&
            std::equal(word.begin(), word.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            })) {
            return modifier.bit;
        }
    }
    return std::nullopt;
}

// The first match wins, which is how "control" comes back as "ctrl" and "meta" as "alt".
const char* WordOf(std::uint8_t bit) {
    for (const ModifierWord& modifier : kModifierWords) {
        if (modifier.bit == bit) {
            return modifier.word;
        }
    }
    return "";
}

// Hexadecimal digits only, as strtoul would read all of them; nullopt past 32 bits.
std::optional<std::uint32_t> ParseHex(std::string_view digits) {
    // Eight digits fill 32 bits exactly, so the sum below cannot overflow. Leading zeros count
    // too: nine digits are refused even if the value would fit.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

// "\"word\"" followed by the rest of a sentence. Built by appending: GCC 12 warns wrongly
// (-Wrestrict, its bug 105329) about literals added to strings in front.
std::string Quoted(std::string_view word, std::string_view rest) {
    std::string text = "\"";
    text.append(word);
    text += '"';
    text.append(rest);
    return text;
}

// Takes one modifier off the front per pass: "ctrl+shift+Home" sets two bits and leaves "Home" for
// the lookup. Since each '+' is a separator, that key can't be written as the character itself,
// only by its keysym name or value.
bool ParseChord(std::string_view text, KeyChord& chord, std::string& error) {
    chord = KeyChord{};
    for (;;) {
        const std::size_t plus = text.find('+');
        if (plus == std::string_view::npos) {
            break;
        }
        const std::string_view word = text.substr(0, plus);
        const std::optional<std::uint8_t> bit = ModifierOf(word);
        if (!bit) {
            // text has lost the modifiers already read, so "ctrl++" is reported as "+".
            error = word.empty() ? Quoted(text, " has a '+' with no modifier before it")
                                 : Quoted(word, " is not a modifier: the modifiers are ctrl, "
                                                "shift, alt and super");
            return false;
        }
        // Compares bits rather than words, so "ctrl+control+a" is refused as well.
        if ((chord.modifiers & *bit) != 0) {
            error = Quoted(word, " is given twice in one chord");
            return false;
        }
        chord.modifiers |= *bit;
        text.remove_prefix(plus + 1);
    }
    if (text.empty()) {
        error = "a '+' must be followed by a key name";
        return false;
    }
    const std::optional<std::uint32_t> keysym = KeysymFromName(text);
    if (!keysym) {
        error = ModifierOf(text)
                    ? Quoted(text, " is a modifier: name the key it goes with, as in ctrl+Home")
                    : Quoted(text, " is not a key name: key names are X keysym names, such as "
                                   "Home, Page_Down, space, F5 or g (case counts)");
        return false;
    }
    chord.keysym = *keysym;
    chord.name = std::string(text);
    return true;
}
} // namespace

std::optional<std::uint32_t> KeysymFromName(std::string_view name) {
    const std::span<const KeysymName> names = KeysymNames();
    // The search relies on the table's byte order, which is also how string_view compares. It
    // comes before the "U" form, so names that merely start with U, such as "Up", are not taken
    // for hexadecimal.
    const auto found = std::lower_bound(
        names.begin(), names.end(), name,
        [](const KeysymName& a, std::string_view b) { return std::string_view(a.name) < b; });
    // lower_bound returns the first name not less than the wanted one, which may be a different
    // name or the end.
    if (found != names.end() && std::string_view(found->name) == name) {
        return found->value;
    }
    // "U20AC": a Unicode character. Control characters have no keysym; Latin-1 ones are their
    // own, the rest sit at 0x01000000 above their code point.
    if (name.size() > 1 && name[0] == 'U') {
        const std::optional<std::uint32_t> code = ParseHex(name.substr(1));
        if (!code || *code < 0x20 || (*code > 0x7e && *code < 0xa0) || *code > 0x10ffff) {
            return std::nullopt;
        }
        // "U41" gives 0x41, and "U20AC" gives 0x010020ac.
        return *code < 0x100 ? *code : *code | 0x01000000u;
    }
    // "0xff56": a keysym by its value.
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        const std::optional<std::uint32_t> value = ParseHex(name.substr(2));
        // Zero is X's NoSymbol, which stands for no key.
        if (!value || *value == 0 || *value > 0x1fffffff) {
            return std::nullopt;
        }
        return *value;
    }
    return std::nullopt;
}

bool IsModifierKeysym(std::uint32_t keysym) {
    // Shift_L (0xffe1) to Hyper_R (0xffee), and the ISO level and group shifts.
    return (keysym >= 0xffe1 && keysym <= 0xffee) || (keysym >= 0xfe01 && keysym <= 0xfe13);
}

bool ParseKeys(std::string_view text, KeySequence& keys, std::string& error) {
    keys.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !IsBlank(text[end])) {
            ++end;
        }
        KeyChord chord;
        if (!ParseChord(text.substr(at, end - at), chord, error)) {
            // Drops the chords read before the bad one, so the caller never gets half a sequence.
            keys.clear();
            return false;
        }
        keys.push_back(std::move(chord));
        at = end;
    }
    // Reached with no chord when the text is empty or holds only blanks.
    if (keys.empty()) {
        error = "no key is given";
        return false;
    }
    return true;
}

std::string DescribeChord(const KeyChord& chord) {
    std::string text;
    // Goes by the fixed order, not the typed one: "Shift+Ctrl+Home" becomes "ctrl+shift+Home".
    for (const std::uint8_t bit : kModifierOrder) {
        if ((chord.modifiers & bit) != 0) {
            text += WordOf(bit);
            text += '+';
        }
    }
    return text + chord.name;
}

std::string DescribeKeys(const KeySequence& keys) {
    std::string text;
    for (const KeyChord& chord : keys) {
        if (!text.empty()) {
            text += ' ';
        }
        text += DescribeChord(chord);
    }
    return text;
}

// Parses and writes out again, so "Control+g   g" becomes "ctrl+g g". The reason for a failure is
// dropped; callers who need it use ParseKeys.
std::optional<std::string> NormaliseKeys(std::string_view text) {
    KeySequence keys;
    std::string error;
    if (!ParseKeys(text, keys, error)) {
        return std::nullopt;
    }
    return DescribeKeys(keys);
}
