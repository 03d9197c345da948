// config.txt of layercopier.exe under Wine: written beside the executable with the Windows
// defaults on a first start, and what the user sets in the configuration dialog comes back on
// the next start.
#include "WineRun.h"

namespace wine_e2e {
namespace {

using ConfigTest = WineTest;

TEST_F(ConfigTest, FirstStartWritesTheDefaultsBesideTheExecutableWithCrlfLineEnds) {
    ASSERT_FALSE(std::filesystem::exists(session.ConfigPath()));
    // The program runs in the session's folder, not its own: the file goes beside the .exe.
    ASSERT_TRUE(session.Launch(kSlowWine)) << session.LaunchError();
    EXPECT_EQ(ReadWholeFile(session.ConfigPath()), "[Main]\r\n"
                                                   "m_nImgType=2\r\n"
                                                   "m_nJpgQuality=100\r\n"
                                                   "m_nX=6\r\n"
                                                   "m_nY=46\r\n"
                                                   "m_nW=384\r\n"
                                                   "m_nH=288\r\n"
                                                   "m_nPause=500\r\n"
                                                   "m_sImgBase=C:\\buffer\r\n"
                                                   "m_nDlgX=300\r\n"
                                                   "m_nDlgY=0\r\n"
                                                   "m_bMin=0\r\n");
    EXPECT_FALSE(std::filesystem::exists(session.Folder() / "config.txt"));
}

class ConfigDialogTest : public WineTest {
protected:
    // Cfg, the dialog's layout once it shows (and has the focus's window under the pointer).
    std::optional<wine::Layout> OpenConfig() {
        EXPECT_NO_FATAL_FAILURE(ClickControl(mainLayout, IDC_CFG));
        XWindow dialog = 0;
        if (!session.WaitFor(
                [&] {
                    dialog = session.User().FindWindow("Config");
                    return dialog != 0 && session.User().Viewable(dialog);
                },
                kSlowWine)) {
            ADD_FAILURE() << "no configuration dialog";
            return std::nullopt;
        }
        configDialog = dialog;
        return LayoutOf("Config");
    }

    // Replaces an edit's text as a user does: click into it, select all, type. (A Win32
    // edit selects all with Home and Shift+End; Ctrl+A is not its key.)
    void TypeInto(const wine::Layout& dialog, int id, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, id));
        session.User().Key("Home");
        session.User().Key("End", "Shift_L");
        session.User().Type(text);
    }

    void CloseAndExpectCleanExit() {
        ClickCloseBox();
        const auto status = session.WaitExit(kSlowWine);
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(*status, 0);
    }

    XWindow configDialog = 0;
};

TEST_F(ConfigDialogTest, WhatTheUserSetsIsSavedAndReloadedOnTheNextStart) {
    ASSERT_TRUE(session.Launch(kSlowWine)) << session.LaunchError();
    ASSERT_NO_FATAL_FAILURE(ReadMainLayout());
    const std::string base = wine::WindowsPath(session.Folder() / "shots/img");
    // Edit id, what the user types, the key it is stored under.
    const struct {
        int id;
        std::string text;
        const char* key;
    } typed[] = {
        {IDC_IMGBASE, base, "m_sImgBase"},
        {IDC_PAUSE, "750", "m_nPause"},
        {IDC_QUALITY, "85", "m_nJpgQuality"},
        {IDC_X, "12", "m_nX"},
        {IDC_Y, "34", "m_nY"},
        {IDC_W, "200", "m_nW"},
        {IDC_H, "150", "m_nH"},
    };
    {
        const auto dialog = OpenConfig();
        ASSERT_TRUE(dialog);
        for (const auto& edit : typed) {
            ASSERT_NO_FATAL_FAILURE(TypeInto(*dialog, edit.id, edit.text));
        }
        ASSERT_NO_FATAL_FAILURE(ClickControl(*dialog, IDC_BMP));
        ASSERT_NO_FATAL_FAILURE(ClickControl(*dialog, IDC_AUTOPAUSE));
        ASSERT_NO_FATAL_FAILURE(ClickControl(*dialog, IDOK));
        ASSERT_TRUE(
            session.WaitFor([&] { return !session.User().Viewable(configDialog); }, kSlowWine))
            << "the configuration dialog stayed open";
    }
    // Nothing reaches the file before the main window closes.
    EXPECT_EQ(session.ReadConfig()["m_nPause"], "500");
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit());

    auto stored = session.ReadConfig();
    for (const auto& edit : typed) {
        EXPECT_EQ(stored[edit.key], edit.text) << edit.key;
    }
    EXPECT_EQ(stored["m_nImgType"], "1");
    EXPECT_EQ(stored["m_bAutoPause"], "1");
    const std::string savedFile = ReadWholeFile(session.ConfigPath());

    // The next start shows what was stored, and closing it unchanged writes the same file.
    ASSERT_TRUE(session.Launch(kSlowWine)) << session.LaunchError();
    ASSERT_NO_FATAL_FAILURE(ReadMainLayout());
    {
        const auto dialog = OpenConfig();
        ASSERT_TRUE(dialog);
        for (const auto& edit : typed) {
            ASSERT_TRUE(dialog->controls.contains(edit.id));
            EXPECT_EQ(dialog->controls.at(edit.id).text, edit.text) << edit.key;
        }
        session.User().Key("Escape");
        ASSERT_TRUE(
            session.WaitFor([&] { return !session.User().Viewable(configDialog); }, kSlowWine))
            << "Escape did not close the configuration dialog";
    }
    ASSERT_NO_FATAL_FAILURE(CloseAndExpectCleanExit());
    EXPECT_EQ(ReadWholeFile(session.ConfigPath()), savedFile);
}

} // namespace
} // namespace wine_e2e
