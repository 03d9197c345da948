// Key descriptions, the way the user writes the keys a run sends: a sequence of chords
// separated by spaces ("g g"), each chord zero or more modifiers joined to an X keysym name by
// '+' ("ctrl+Home", "shift+space", "KP_Next"). Platform-neutral: the Windows build reads the
// same names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Types.h"

// Reads a description. False with a sentence saying what is wrong (for a message box) when it
// is not one; an empty description is not one either.
bool ParseKeys(std::string_view text, KeySequence& keys, std::string& error);
// The stored form: modifiers in lower case and the order ctrl, shift, alt, super, chords
// separated by single spaces. It reads back as the same sequence.
std::string DescribeKeys(const KeySequence& keys);
std::string DescribeChord(const KeyChord& chord);
// The description in its stored form; nullopt when it does not parse.
std::optional<std::string> NormaliseKeys(std::string_view text);
// The keysym a name stands for, as XStringToKeysym reads it: a name from X's headers (case
// counts), "U20AC" for a Unicode character, "0xff56" for a value. nullopt for none.
std::optional<std::uint32_t> KeysymFromName(std::string_view name);
// Whether the keysym is one of the modifier keys themselves (Shift_L, Control_R, ...).
bool IsModifierKeysym(std::uint32_t keysym);
