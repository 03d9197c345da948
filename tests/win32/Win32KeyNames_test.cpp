// Keysyms to virtual keys through a keyboard layout. Wine has one layout (LoadKeyboardLayout
// activates no other), so the German and French layouts are given as data: what VkKeyScanEx
// answers for them on Windows (kbdgr.dll, kbdfr.dll). The US layout is Wine's own.
#include "desktop/win32/Win32KeyNames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/Keys.h"
#include "base/Types.h"

namespace {

// VkKeyScanEx's answer: the shift state (1 Shift, 2 Ctrl, 4 Alt; 6 is AltGr) above the key.
constexpr SHORT Scan(unsigned state, unsigned code) {
    return static_cast<SHORT>((state << 8) | code);
}

KeyboardLayout LayoutOf(std::map<wchar_t, SHORT> keys) {
    return [keys](wchar_t character) {
        const auto key = keys.find(character);
        return key != keys.end() ? key->second : SHORT{-1};
    };
}

// German (QWERTZ): plus and numbersign have keys of their own, question is Shift+sharp s,
// slash Shift+7, the brackets and the euro sign need AltGr.
const KeyboardLayout kGerman = LayoutOf({{L'+', Scan(0, VK_OEM_PLUS)},
                                         {L'#', Scan(0, VK_OEM_2)},
                                         {L'?', Scan(1, VK_OEM_4)},
                                         {L'/', Scan(1, '7')},
                                         {L']', Scan(6, '9')},
                                         {L'\u20ac', Scan(6, 'E')},
                                         {L'z', Scan(0, 'Z')},
                                         {L'Z', Scan(1, 'Z')},
                                         {L'1', Scan(0, '1')}});

// French (AZERTY): the digits need Shift, the unshifted row types & é " ' ( - è _ ç à.
const KeyboardLayout kFrench = LayoutOf({{L'1', Scan(1, '1')},
                                         {L'&', Scan(0, '1')},
                                         {L'\u00e9', Scan(0, '2')},
                                         {L'?', Scan(1, VK_OEM_COMMA)},
                                         {L']', Scan(6, VK_OEM_4)},
                                         {L'!', Scan(0, VK_OEM_8)},
                                         {L'a', Scan(0, 'A')}});

std::uint32_t KeysymOf(const std::string& name) {
    KeySequence keys;
    std::string error;
    EXPECT_TRUE(ParseKeys(name, keys, error)) << name << ": " << error;
    return keys.empty() ? 0 : keys.front().keysym;
}

TEST(Win32KeyNamesTest, CharactersAreTypedAsTheLayoutTypesThem) {
    const struct {
        const char* layoutName;
        const KeyboardLayout& layout;
        const char* keys;
        UINT code;
        std::uint8_t modifiers;
    } cases[] = {
        {"de", kGerman, "plus", VK_OEM_PLUS, 0},
        {"de", kGerman, "numbersign", VK_OEM_2, 0},
        {"de", kGerman, "question", VK_OEM_4, kModShift},
        {"de", kGerman, "slash", '7', kModShift},
        {"de", kGerman, "bracketright", '9', kModCtrl | kModAlt},
        {"de", kGerman, "EuroSign", 'E', kModCtrl | kModAlt},
        {"de", kGerman, "U20AC", 'E', kModCtrl | kModAlt},
        {"de", kGerman, "z", 'Z', 0},
        {"de", kGerman, "Z", 'Z', kModShift},
        {"fr", kFrench, "1", '1', kModShift},
        {"fr", kFrench, "ampersand", '1', 0},
        {"fr", kFrench, "eacute", '2', 0},
        {"fr", kFrench, "question", VK_OEM_COMMA, kModShift},
        {"fr", kFrench, "bracketright", VK_OEM_4, kModCtrl | kModAlt},
        {"fr", kFrench, "exclam", VK_OEM_8, 0},
        {"fr", kFrench, "a", 'A', 0},
    };
    for (const auto& c : cases) {
        const std::optional<VirtualKey> key = VirtualKeyOfKeysym(KeysymOf(c.keys), c.layout);
        ASSERT_TRUE(key) << c.layoutName << " " << c.keys;
        EXPECT_EQ(key->code, c.code) << c.layoutName << " " << c.keys;
        EXPECT_EQ(key->modifiers, c.modifiers) << c.layoutName << " " << c.keys;
        EXPECT_FALSE(key->extended) << c.layoutName << " " << c.keys;
    }
}

// The keys people page with do not depend on the layout; a character the layout has no key
// for is refused, even where a US keyboard has one.
TEST(Win32KeyNamesTest, PagingKeysAreFixedAndCharactersMissingFromTheLayoutAreRefused) {
    for (const KeyboardLayout* layout : {&kGerman, &kFrench}) {
        for (const auto& [keys, code] :
             {std::pair{"Next", VK_NEXT}, std::pair{"Home", VK_HOME}, std::pair{"space", VK_SPACE},
              std::pair{"F5", VK_F5}, std::pair{"KP_7", VK_NUMPAD7}}) {
            const std::optional<VirtualKey> key = VirtualKeyOfKeysym(KeysymOf(keys), *layout);
            ASSERT_TRUE(key) << keys;
            EXPECT_EQ(key->code, static_cast<UINT>(code)) << keys;
            EXPECT_EQ(key->modifiers, 0) << keys;
        }
    }
    for (const char* keys : {"semicolon", "g", "Hangul", "U1F600"}) {
        EXPECT_FALSE(VirtualKeyOfKeysym(KeysymOf(keys), kFrench)) << keys;
    }
}

} // namespace
