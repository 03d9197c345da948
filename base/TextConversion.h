// Numbers read from text as the C library reads them, for the settings store and the dialogs'
// edit boxes alike.
#pragma once

#include <cstdint>
#include <string>

// The C locale's white space: blank, tab, line feed, carriage return, vertical tab, form feed.
bool IsCSpace(char c);

// The integer at the start of the text as atoi reads it: leading white space, an optional
// sign, digits; no digits give 0. Values beyond 32 bits saturate.
std::int32_t TextToInt(const std::string& text);
