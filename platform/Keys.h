// The one list of keys a run can send, named three ways: the X keysym name the settings file
// stores ("Page_Down", "a"), the words the user reads in the dialog and in captions ("Page
// Down", "A"), and the Key the backends deliver.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"

struct KeyName {
    Key key;
    std::string keysym;
    std::string words;
};

// Every key a run can send, in the order the configuration dialog lists them: Home, End,
// Page Up, Page Down, the arrows, space, Return, Tab, the letters a to z, the digits 0 to 9.
const std::vector<KeyName>& SendableKeys();

// The key a stored name stands for: the keysym names of the list, exactly as written, and Next
// and Prior, X's other names for Page_Down and Page_Up. None for any other name.
std::optional<Key> KeyFromKeysym(std::string_view name);
// Where the key stands in SendableKeys().
std::size_t PlaceOf(Key key);
// The key's keysym name, as the settings file stores it.
const std::string& KeysymOf(Key key);
// The key as the user reads it.
const std::string& WordsOf(Key key);
