/*
 * Turns the text of a key setting into chords and back into one stored spelling; a setting passes
 * only when it parses and this system can send each chord.
 */
#include "config/KeySetting.h"

#include "base/Keys.h"

bool MeansNoKey(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return true;
    }
    // The + 1 turns the last index into a length: " none\t" has first 1 and last 4, so 4
    // characters stay.
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    return text == "none" || text == "(none)";
}

bool ReadKeySetting(std::string_view text, const Capabilities& can, KeySequence& keys,
                    std::string& error) {
    if (!ParseKeys(text, keys, error)) {
        return false;
    }
    for (const KeyChord& chord : keys) {
        std::string why;
        if (!can.CanSendKey(chord, why)) {
            error = DescribeChord(chord) + " cannot be sent here: " + why;
            // One unsendable chord refuses the whole setting, so the chords already parsed go too.
            keys.clear();
            return false;
        }
    }
    return true;
}

std::optional<std::string> StoredKeySetting(std::string_view text, const Capabilities& can) {
    KeySequence keys;
    std::string error;
    if (!ReadKeySetting(text, can, keys, error)) {
        return std::nullopt;
    }
    return DescribeKeys(keys);
}
