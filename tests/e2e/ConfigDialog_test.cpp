// The configuration dialog of the real program, opened with "Cfg" and typed into with real key
// presses: Enter stores what was typed (reaching config.txt when the program closes), Escape
// stores nothing.
#include <csignal>

#include "E2e.h"

namespace e2e {
namespace {

class ConfigDialogTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        settings.imgBase = session.Folder() / "old/frame";
        settings.h = 199;
        session.WriteConfig(settings.Text());
        ASSERT_TRUE(session.Launch()) << session.LaunchError();
        stored = session.ReadConfig();
    }

    // Types into every field but the height, and picks BMP.
    void EditEverything(XWindow dialog) {
        TypeInto(dialog, IDC_X, ShownSetting(settings, IDC_X), "12");
        TypeInto(dialog, IDC_Y, ShownSetting(settings, IDC_Y), "34");
        TypeInto(dialog, IDC_W, ShownSetting(settings, IDC_W), "560");
        TypeInto(dialog, IDC_IMGBASE, ShownSetting(settings, IDC_IMGBASE), newBase);
        TypeInto(dialog, IDC_PAUSE, ShownSetting(settings, IDC_PAUSE), "250ms");
        TypeInto(dialog, IDC_QUALITY, ShownSetting(settings, IDC_QUALITY), "55");
        ClickControl(dialog, IDC_BMP);
    }

    bool WaitClosed(XWindow dialog) {
        return session.WaitFor([&] { return !session.User().Viewable(dialog); }, 3s);
    }

    std::map<std::string, std::string> SavedAtExit() {
        session.Process().Signal(SIGTERM);
        EXPECT_TRUE(session.WaitExit()) << "the program did not end";
        return session.ReadConfig();
    }

    AppSettings settings;
    std::map<std::string, std::string> stored;
    const std::string newBase = session.Folder() / "New Frames/shot_";
};

TEST_F(ConfigDialogTest, EnterStoresWhatWasTypedWhenTheProgramCloses) {
    const XWindow dialog = OpenConfig();
    ASSERT_NE(dialog, 0u) << "no configuration dialog";
    EditEverything(dialog);
    session.User().Key("Return");
    ASSERT_TRUE(WaitClosed(dialog));

    // Only the record changed; the file waits for the main window to close.
    EXPECT_EQ(session.ReadConfig(), stored);
    EXPECT_TRUE(session.Process().Running());

    auto expected = stored;
    expected["m_nX"] = "12";
    expected["m_nY"] = "34";
    expected["m_nW"] = "560";
    expected["m_sImgBase"] = newBase;
    expected["m_nPause"] = "250"; // read as atoi reads it
    expected["m_nJpgQuality"] = "55";
    expected["m_nImgType"] = "1";
    EXPECT_EQ(SavedAtExit(), expected); // m_nH 199 as the dialog showed it
}

// A click on a button of the real dialog, then Enter: the PNG button stores type 3, the "Auto
// pause" check box turns auto pause on.
TEST_F(ConfigDialogTest, ButtonClickedStoresItsSetting) {
    struct Case {
        int button;
        const char* key;
        const char* value;
    };
    auto expected = stored;
    for (const Case c :
         {Case{IDC_PNG, "m_nImgType", "3"}, Case{IDC_AUTOPAUSE, "m_bAutoPause", "1"}}) {
        const XWindow dialog = OpenConfig();
        ASSERT_NE(dialog, 0u) << "no configuration dialog";
        ClickControl(dialog, c.button);
        session.User().Key("Return");
        ASSERT_TRUE(WaitClosed(dialog));
        SettleAfterMapChange();
        expected[c.key] = c.value;
    }
    EXPECT_EQ(SavedAtExit(), expected);
}

TEST_F(ConfigDialogTest, EscapeStoresNothing) {
    const XWindow dialog = OpenConfig();
    ASSERT_NE(dialog, 0u) << "no configuration dialog";
    EditEverything(dialog);
    session.User().Key("Escape");
    ASSERT_TRUE(WaitClosed(dialog));

    // Escape belongs to the dialog: the main window stays.
    EXPECT_TRUE(session.Process().Running());
    EXPECT_EQ(SavedAtExit(), stored);
}

} // namespace
} // namespace e2e
