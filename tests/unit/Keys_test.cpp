// The list of keys a run can send: every name reads back as its own key, X's other names for
// the page keys are taken, and nothing else is.
#include <gtest/gtest.h>

#include <set>

#include "platform/Keys.h"

namespace {

TEST(Keys, EveryKeyOfTheListIsNamedOnceAndReadsBack) {
    const std::vector<KeyName>& keys = SendableKeys();
    EXPECT_EQ(keys.size(), 11u + 26u + 10u);
    std::set<Key> seen;
    for (const KeyName& name : keys) {
        EXPECT_TRUE(seen.insert(name.key).second) << name.keysym;
        EXPECT_EQ(KeyFromKeysym(name.keysym), name.key) << name.keysym;
        EXPECT_EQ(KeysymOf(name.key), name.keysym);
        EXPECT_EQ(WordsOf(name.key), name.words);
    }
    EXPECT_EQ(keys.front().keysym, "Home");
    EXPECT_EQ(WordsOf(Key::PageDown), "Page Down");
    EXPECT_EQ(KeysymOf(Key::A), "a");
    EXPECT_EQ(WordsOf(Key::A), "A");
    EXPECT_EQ(KeysymOf(Key::Digit7), "7");
}

TEST(Keys, OtherNamesAreRefused) {
    EXPECT_EQ(KeyFromKeysym("Next"), Key::PageDown);
    EXPECT_EQ(KeyFromKeysym("Prior"), Key::PageUp);
    for (const char* name : {"", "A", "home", "Page Down", "PageDown", "Escape", "F1", "aa",
                             "KP_Home", "none", " Home"}) {
        EXPECT_FALSE(KeyFromKeysym(name)) << '"' << name << '"';
    }
}

} // namespace
