/*
 * Copies the bytes without checking them, so malformed UTF-8 passes through.
 */
#include "base/TextToUtf8.h"

std::string TextToUtf8(const std::string& text) {
    return text;
}
