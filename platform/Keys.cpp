/*
 * Builds one table of keys on first use and answers lookups from it by linear search, so stored
 * names, displayed words and list positions cannot disagree. Parsing a name yields a Key, and the
 * reverse lookups go through the key's position in the table.
 */
#include "platform/Keys.h"

#include <algorithm>

namespace {
std::vector<KeyName> MakeList() {
    std::vector<KeyName> keys = {
        {Key::Home, "Home", "Home"},
        {Key::End, "End", "End"},
        {Key::PageUp, "Page_Up", "Page Up"},
        {Key::PageDown, "Page_Down", "Page Down"},
        {Key::Left, "Left", "Left arrow"},
        {Key::Right, "Right", "Right arrow"},
        {Key::Up, "Up", "Up arrow"},
        {Key::Down, "Down", "Down arrow"},
        {Key::Space, "space", "Space"},
        {Key::Return, "Return", "Enter"},
        {Key::Tab, "Tab", "Tab"},
    };
    // Keycaps show letters in capitals; the key itself is the unshifted one.
    for (int i = 0; i < 26; ++i) {
        // Relies on the letters being contiguous in Key: i = 2 gives Key::C, "c" and "C".
        keys.push_back({static_cast<Key>(static_cast<int>(Key::A) + i),
                        std::string(1, static_cast<char>('a' + i)),
                        std::string(1, static_cast<char>('A' + i))});
    }
    for (int i = 0; i < 10; ++i) {
        const std::string digit(1, static_cast<char>('0' + i));
        keys.push_back({static_cast<Key>(static_cast<int>(Key::Digit0) + i), digit, digit});
    }
    return keys;
}
} // namespace

const std::vector<KeyName>& SendableKeys() {
    static const std::vector<KeyName> kKeys = MakeList();
    return kKeys;
}

std::optional<Key> KeyFromKeysym(std::string_view name) {
    // These aliases are not in the table, so a key read as "Next" is written back as "Page_Down".
    if (name == "Next") {
        return Key::PageDown;
    }
    if (name == "Prior") {
        return Key::PageUp;
    }
    for (const KeyName& known : SendableKeys()) {
        if (known.keysym == name) {
            return known.key;
        }
    }
    return std::nullopt;
}

// A key missing from the list would give the list's size, one past the last index; KeysymOf and
// WordsOf index without a check, so a new Key must be listed too.
std::size_t PlaceOf(Key key) {
    const std::vector<KeyName>& keys = SendableKeys();
    return static_cast<std::size_t>(
        std::find_if(keys.begin(), keys.end(),
                     [key](const KeyName& name) { return name.key == key; }) -
        keys.begin());
}

const std::string& KeysymOf(Key key) {
    return SendableKeys()[PlaceOf(key)].keysym;
}

const std::string& WordsOf(Key key) {
    return SendableKeys()[PlaceOf(key)].words;
}
