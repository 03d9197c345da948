// The KDE face's parts that need no KWin: the script's reports read back, keys found in the
// keymap, and what the user is told to install.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "desktop/kde/KWinFakeInput.h"
#include "desktop/kde/KWinScript.h"
#include "desktop/kde/KWinWindows.h"
#include "desktop/kde/KdeDesktop.h"

namespace {
// Feeds fixed text and a keymap compiled on the spot to four free functions and checks what comes
// back, so no desktop session has to run. ParseKWinWindows turns a JSON report into a window list,
// KWinScriptText builds the script that sends such reports over D-Bus, EvdevKeyFor goes from a
// keysym to a key code and shift state, and KdeAuthorisationNotice builds the text for the user.
// The tests share no state, so their order does not matter.
TEST(KWinWindowsTest, ReadsTheReportTopmostFirstWithTheActiveOne) {
    const auto windows = ParseKWinWindows(R"({"active": "{b}", "windows": [
        {"id": "{a}", "caption": "Desktop", "x": 0, "y": 0, "w": 1280, "h": 800, "pid": 7,
         "x11": 0, "ordinary": false},
        {"id": "{b}", "caption": "Viewer \u2014 page 2", "x": 10.6, "y": 20, "w": 300.4,
         "h": 200, "pid": 42, "x11": 0, "ordinary": true},
        {"id": "{c}", "caption": "Layercopier", "x": 5, "y": 6, "w": 7, "h": 8, "pid": 43,
         "x11": 4194311, "ordinary": true}]})");
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 3u);
    // The report lists {a}, {b}, {c} from bottom to top; the parser turns that round, so {c} is at
    // index 0.
    const KWinWindow& top = (*windows)[0];
    EXPECT_EQ(top.uuid, "{c}");
    EXPECT_EQ(top.x11Window, 4194311u);
    EXPECT_FALSE(top.active);
    const KWinWindow& viewer = (*windows)[1];
    EXPECT_EQ(viewer.caption, "Viewer \u2014 page 2");
    // No entry carries an active flag: it follows from the id in the report's top-level "active".
    EXPECT_TRUE(viewer.active);
    EXPECT_TRUE(viewer.ordinary);
    EXPECT_EQ(viewer.pid, 42);
    // KWin 5.27 keeps geometry in fractions; a frame on whole pixels reads as them.
    EXPECT_EQ(viewer.x, 11);
    // 300.4 gives 300 while 10.6 gave 11: rounding to nearest, where truncation would have made x
    // 10.
    EXPECT_EQ(viewer.width, 300);
    EXPECT_FALSE((*windows)[2].ordinary);
}

TEST(KWinWindowsTest, RefusesWhatIsNoReport) {
    // One entry with a missing or non-string id is enough to refuse the whole report.
    for (const char* text : {"", "[]", "{}", R"({"windows": 3})", R"({"windows": [{"x": 1}]})",
                             R"({"windows": [{"id": 5}]})", "{\"windows\": ["}) {
        EXPECT_FALSE(ParseKWinWindows(text)) << text;
    }
    // An empty list is still a valid report: the result holds a value, unlike a refusal.
    const auto none = ParseKWinWindows(R"({"active": "", "windows": []})");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
}

TEST(KWinScriptTest, ReportsToTheGivenNameAndOurObject) {
    const std::string text = KWinScriptText(":1.42");
    EXPECT_NE(text.find("callDBus(service, \"/org/layercopier/KWinReport\", "
                        "\"org.layercopier.KWinReport\", \"Windows\""),
              std::string::npos);
    EXPECT_NE(text.find("var service = \":1.42\";"), std::string::npos);
    EXPECT_EQ(text.find('@'), std::string::npos) << "a placeholder was left";
}

struct KeymapFree {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct ContextFree {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

TEST(EvdevKeyForTest, FindsTheKeyAndWhetherShiftIsHeldOnAUsKeyboard) {
    const std::unique_ptr<xkb_context, ContextFree> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    ASSERT_TRUE(context);
    // Naming the layout keeps the expected codes independent of the machine's own keyboard
    // settings.
    const xkb_rule_names us{"evdev", "pc105", "us", "", ""};
    const std::unique_ptr<xkb_keymap, KeymapFree> keymap(
        xkb_keymap_new_from_names(context.get(), &us, XKB_KEYMAP_COMPILE_NO_FLAGS));
    ASSERT_TRUE(keymap);
    struct Case {
        std::uint32_t keysym;
        // An evdev code, 8 below the xkb keycode of the same key: KEY_A is 30 here and 38 in the
        // keymap.
        std::uint32_t code;
        bool shifted;
    };
    for (const Case& c :
         {Case{XKB_KEY_Home, KEY_HOME, false}, Case{XKB_KEY_Next, KEY_PAGEDOWN, false},
          Case{XKB_KEY_a, KEY_A, false}, Case{XKB_KEY_A, KEY_A, true},
          Case{XKB_KEY_exclam, KEY_1, true}, Case{XKB_KEY_F5, KEY_F5, false}}) {
        std::uint32_t code = 0;
        // Starts as the opposite of the expected answer, so a call that never sets it fails.
        bool shifted = !c.shifted;
        ASSERT_TRUE(EvdevKeyFor(keymap.get(), c.keysym, code, shifted)) << c.keysym;
        EXPECT_EQ(code, c.code) << c.keysym;
        EXPECT_EQ(shifted, c.shifted) << c.keysym;
    }
    std::uint32_t code = 0;
    bool shifted = false;
    EXPECT_FALSE(EvdevKeyFor(keymap.get(), XKB_KEY_Cyrillic_a, code, shifted));
}

TEST(KdeNoticeTest, SaysWhichDesktopEntryNamesThisBinary) {
    const std::string notice = KdeAuthorisationNotice("/home/u/build/layercopier", "refused");
    // The newlines around the first three make them match only as whole lines.
    for (const char* line : {"\nExec=/home/u/build/layercopier\n",
                             "\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n",
                             "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n",
                             "~/.local/share/applications/layercopier.desktop"}) {
        EXPECT_NE(notice.find(line), std::string::npos) << line;
    }
}
} // namespace
