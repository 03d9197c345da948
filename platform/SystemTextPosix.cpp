/*
 * Returns the text unchanged, since here it already counts as UTF-8.
 */
#include "platform/SystemText.h"

std::string SystemTextToUtf8(const std::string& text) {
    return text;
}
