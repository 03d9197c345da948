// The keys both sample targets react to: key descriptions (base/Keys.h), matched chord by
// chord as the chords come, so that a sequence acts when its last chord follows the others.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "base/Keys.h"

namespace sample_target {

class KeyWatch {
public:
    // False when the description does not read.
    bool Set(const std::string& description) {
        std::string error;
        return ParseKeys(description, m_keys, error);
    }

    // One chord has come (modifier keys on their own are no chord); `is` tells whether it is a
    // given chord of the description. True when it completes the description.
    bool Feed(const std::function<bool(const KeyChord&)>& is) {
        if (m_keys.empty()) {
            return false;
        }
        if (is(m_keys[m_next])) {
            ++m_next;
        } else {
            m_next = is(m_keys[0]) ? 1 : 0;
        }
        if (m_next == m_keys.size()) {
            m_next = 0;
            return true;
        }
        return false;
    }

private:
    KeySequence m_keys;
    std::size_t m_next = 0;
};

} // namespace sample_target
