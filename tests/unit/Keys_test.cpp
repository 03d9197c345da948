// Key descriptions: what reads, what it reads as, the stored form, and what is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "base/Keys.h"
#include "base/KeysymNames.h"

namespace {

// Holds the key-description parser to two tables, one of texts it must accept and one of texts it
// must refuse. An accepted text goes through ParseKeys to chords, through DescribeKeys back to
// text, and through ParseKeys once more, which shows that the stored form keeps the meaning. A
// refused text must leave a reason and no chords. The last two tests look below the parser, at the
// table that gives names their keysyms and at the test for modifier keysyms. The tests share no
// state, so their order does not matter.
KeyChord Chord(std::uint8_t modifiers, std::uint32_t keysym, const char* name) {
    return KeyChord{modifiers, keysym, name};
}

TEST(Keys, DescriptionsReadAsTheirChordsAndAreStoredNormalised) {
    const struct {
        const char* text;
        KeySequence keys;
        // Modifiers come out in lower case in the order ctrl, shift, alt, super, and one space
        // parts the chords. The key's name stays as typed: "Next" and "Page_Down" are both 0xff56,
        // yet neither is turned into the other.
        const char* stored;
    } cases[] = {
        {"Home", {Chord(0, 0xff50, "Home")}, "Home"},
        {"ctrl+Home", {Chord(kModCtrl, 0xff50, "Home")}, "ctrl+Home"},
        {"g g", {Chord(0, 0x67, "g"), Chord(0, 0x67, "g")}, "g g"},
        {"  g \t  g ", {Chord(0, 0x67, "g"), Chord(0, 0x67, "g")}, "g g"},
        {"G", {Chord(0, 0x47, "G")}, "G"},
        {"shift+space", {Chord(kModShift, 0x20, "space")}, "shift+space"},
        {"KP_Next", {Chord(0, 0xff9b, "KP_Next")}, "KP_Next"},
        {"F5", {Chord(0, 0xffc2, "F5")}, "F5"},
        {"bracketright", {Chord(0, 0x5d, "bracketright")}, "bracketright"},
        {"XF86Forward", {Chord(0, 0x1008ff27, "XF86Forward")}, "XF86Forward"},
        // Modifiers in any case and order, with their aliases, are stored one way.
        {"Super+ALT+Shift+Control+End",
         {Chord(kModCtrl | kModShift | kModAlt | kModSuper, 0xff57, "End")},
         "ctrl+shift+alt+super+End"},
        {"meta+Tab", {Chord(kModAlt, 0xff09, "Tab")}, "alt+Tab"},
        {"ctrl+plus", {Chord(kModCtrl, 0x2b, "plus")}, "ctrl+plus"},
        // The names the settings file has always held, X's other names for them included.
        {"Page_Down", {Chord(0, 0xff56, "Page_Down")}, "Page_Down"},
        {"Next", {Chord(0, 0xff56, "Next")}, "Next"},
        {"Prior", {Chord(0, 0xff55, "Prior")}, "Prior"},
        {"Page_Up", {Chord(0, 0xff55, "Page_Up")}, "Page_Up"},
        {"Return", {Chord(0, 0xff0d, "Return")}, "Return"},
        {"7", {Chord(0, 0x37, "7")}, "7"},
        // Keysyms by Unicode character and by value, as XStringToKeysym reads them.
        {"U20AC", {Chord(0, 0x10020ac, "U20AC")}, "U20AC"},
        {"U41", {Chord(0, 0x41, "U41")}, "U41"},
        {"0xff56", {Chord(0, 0xff56, "0xff56")}, "0xff56"},
    };
    for (const auto& c : cases) {
        KeySequence keys;
        std::string error;
        // A failed parse ends the whole test here, since the comparisons below would have no
        // chords to work on.
        ASSERT_TRUE(ParseKeys(c.text, keys, error)) << c.text << ": " << error;
        EXPECT_EQ(keys, c.keys) << c.text;
        EXPECT_EQ(DescribeKeys(keys), c.stored) << c.text;
        EXPECT_EQ(NormaliseKeys(c.text), c.stored) << c.text;
        // The stored form reads back as the same chords.
        KeySequence again;
        ASSERT_TRUE(ParseKeys(c.stored, again, error)) << c.stored;
        EXPECT_EQ(again, keys) << c.stored;
    }
}

TEST(Keys, WhatIsNotADescriptionIsRefusedWithAReason) {
    const struct {
        // Several texts sit just outside a limit: U110000 is one past Unicode's last code point,
        // 10FFFF, and 0xfg goes wrong at its last digit.
        const char* text;
        const char* says;
    } cases[] = {
        {"", "no key"},
        {"   ", "no key"},
        {"home", "\"home\" is not a key name"},
        {"Page Down", "\"Page\" is not a key name"},
        {"PageDown", "not a key name"},
        {"ctrl+", "followed by a key name"},
        {"+Home", "no modifier"},
        {"ctrl++Home", "no modifier"},
        {"ctrl", "\"ctrl\" is a modifier"},
        {"ctrl+shift", "\"shift\" is a modifier"},
        {"hyper+Home", "\"hyper\" is not a modifier"},
        {"ctrl+ctrl+Home", "twice"},
        {"ctrl+Control+Home", "twice"},
        {"g gg", "\"gg\" is not a key name"},
        {"VoidSymbol", "not a key name"},
        {"U1F", "not a key name"},
        {"U110000", "not a key name"},
        {"0x0", "not a key name"},
        {"0x20000000", "not a key name"},
        {"0xfg", "not a key name"},
        {"none", "not a key name"},
        {"Home\xC2\xA0", "not a key name"},
    };
    for (const auto& c : cases) {
        KeySequence keys;
        std::string error;
        EXPECT_FALSE(ParseKeys(c.text, keys, error)) << '"' << c.text << '"';
        EXPECT_THAT(error, testing::HasSubstr(c.says)) << '"' << c.text << '"';
        // Chords read before the bad part must not be left behind: in "g gg" the first g is a good
        // chord, and the result is still empty.
        EXPECT_TRUE(keys.empty()) << c.text;
        EXPECT_FALSE(NormaliseKeys(c.text)) << c.text;
    }
}

// The table is what binary search needs, and holds what X's headers define.
TEST(Keys, TheNameTableIsSortedAndKnowsXsNames) {
    const std::span<const KeysymName> names = KeysymNames();
    for (std::size_t i = 1; i < names.size(); ++i) {
        // Strictly less, so a name listed twice fails as well as one out of order. The order is by
        // byte, which puts "A" before "a".
        ASSERT_LT(std::strcmp(names[i - 1].name, names[i].name), 0) << names[i].name;
    }
    for (const KeysymName& name : names) {
        EXPECT_EQ(KeysymFromName(name.name), name.value) << name.name;
    }
    EXPECT_EQ(KeysymFromName("a"), 0x61u);
    EXPECT_EQ(KeysymFromName("A"), 0x41u);
    EXPECT_EQ(KeysymFromName("Escape"), 0xff1bu);
    EXPECT_EQ(KeysymFromName("KP_Page_Down"), 0xff9bu);
}

TEST(Keys, ModifierKeysAreKnown) {
    for (const char* name :
         {"Shift_L", "Control_R", "Alt_L", "Super_L", "Meta_R", "Caps_Lock", "ISO_Level3_Shift"}) {
        EXPECT_TRUE(IsModifierKeysym(*KeysymFromName(name))) << name;
    }
    // Num_Lock counts as an ordinary key here, although Caps_Lock above counts as a modifier.
    for (const char* name : {"Home", "a", "space", "F12", "Num_Lock"}) {
        EXPECT_FALSE(IsModifierKeysym(*KeysymFromName(name))) << name;
    }
}

} // namespace
