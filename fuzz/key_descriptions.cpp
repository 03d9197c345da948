// Key descriptions with any bytes: whatever reads, its stored form reads back as the same chords
// and is its own stored form; whatever does not read says why and gives no chords.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "base/Keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeySequence keys;
    std::string error;
    if (!ParseKeys(text, keys, error)) {
        FUZZ_CHECK(keys.empty(), "chords left from a refused description");
        FUZZ_CHECK(!error.empty(), "no reason for refusing \"" + text + "\"");
        FUZZ_CHECK(!NormaliseKeys(text), "a stored form of a refused description");
        return 0;
    }
    FUZZ_CHECK(!keys.empty(), "no chord read from \"" + text + "\"");
    const std::string stored = DescribeKeys(keys);
    KeySequence again;
    FUZZ_CHECK(ParseKeys(stored, again, error), "stored form refused: " + stored + ": " + error);
    FUZZ_CHECK(again == keys, "stored form reads as other chords: " + stored);
    FUZZ_CHECK(NormaliseKeys(stored) == stored, "stored form not its own: " + stored);
    for (const KeyChord& chord : keys) {
        FUZZ_CHECK(chord.keysym != 0 && chord.modifiers < 16 && !chord.name.empty(),
                   "odd chord in " + stored);
    }
    return 0;
}
