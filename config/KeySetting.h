// The key settings (m_sFirstKey, m_sNextKey) as the program reads them: a key description
// (base/Keys.h) that this system can send, or for the first key also none.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Capabilities.h"
#include "base/Types.h"

// The words that stand for "no first key": empty, "none", and the dialog's "(none)".
bool MeansNoKey(std::string_view text);
// Reads a key setting into its chords. False with a sentence saying what is wrong when the text
// is no description, or names a key this system could never send.
bool ReadKeySetting(std::string_view text, const Capabilities& can, KeySequence& keys,
                    std::string& error);
// The stored form of a setting that reads; nullopt for one that does not.
std::optional<std::string> StoredKeySetting(std::string_view text, const Capabilities& can);
