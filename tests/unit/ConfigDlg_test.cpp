// The configuration dialog over in-memory controls: what it shows, what OK stores, and that
// Escape stores nothing.
#include <gtest/gtest.h>

#include <functional>

#include "app/CaptureApp.h"
#include "config/ConfigDlg.h"
#include "platform/sim/SimDialogPeer.h"
#include "platform/sim/SimPlatform.h"
#include "res/resource.h"

namespace {

class ConfigDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPlatform(&sim);
        app.SetDefaults();
        app.m_sImgBase = "C:\\buffer";
    }
    void TearDown() override {
        sim.SetModalScript(nullptr);
        SetPlatform(nullptr);
    }

    int Run(const std::function<void(SimDialogPeer&)>& user) {
        sim.SetModalScript(user);
        CConfigDlg dialog;
        return dialog.DoModal();
    }

    SimPlatform sim;
    CCaptureApp& app = CaptureApp();
};

TEST_F(ConfigDlgTest, ShowsTheSettingsAndOkWithoutChangesStoresThemAgain) {
    const int result = Run([&](SimDialogPeer& dlg) {
        EXPECT_EQ(dlg.GetCaption(), "Config");
        EXPECT_EQ(dlg.GetItemText(IDC_X), "6");
        EXPECT_EQ(dlg.GetItemText(IDC_Y), "46");
        EXPECT_EQ(dlg.GetItemText(IDC_W), "384");
        EXPECT_EQ(dlg.GetItemText(IDC_H), "288");
        EXPECT_EQ(dlg.GetItemText(IDC_IMGBASE), "C:\\buffer");
        EXPECT_EQ(dlg.GetItemText(IDC_PAUSE), "500");
        EXPECT_EQ(dlg.GetItemText(IDC_QUALITY), "100");
        EXPECT_FALSE(dlg.GetCheck(IDC_BMP));
        EXPECT_TRUE(dlg.GetCheck(IDC_JPG));
        EXPECT_FALSE(dlg.GetCheck(IDC_PNG));
        dlg.PressEnter(); // no default button: Enter is OK
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(app.m_nX, 6);
    EXPECT_EQ(app.m_nY, 46);
    EXPECT_EQ(app.m_nW, 384);
    EXPECT_EQ(app.m_nH, 288);
    EXPECT_EQ(app.m_sImgBase, "C:\\buffer");
    EXPECT_EQ(app.m_nPause, 500);
    EXPECT_EQ(app.m_nJpgQuality, 100);
    EXPECT_EQ(app.m_nImgType, IMAGE_TYPE_JPG);
}

// 1 shows BMP, 3 PNG, every other value JPG; OK stores what is shown.
TEST_F(ConfigDlgTest, ImageTypeShowsItsButtonAndOkStoresIt) {
    struct Case {
        int stored;
        int shown;
        int afterOk;
    };
    for (const Case c : {Case{1, IDC_BMP, 1}, Case{2, IDC_JPG, 2}, Case{3, IDC_PNG, 3},
                         Case{0, IDC_JPG, 2}, Case{4, IDC_JPG, 2}, Case{-3, IDC_JPG, 2}}) {
        app.m_nImgType = c.stored;
        Run([&](SimDialogPeer& dlg) {
            for (const int id : {IDC_BMP, IDC_JPG, IDC_PNG}) {
                EXPECT_EQ(dlg.GetCheck(id), id == c.shown) << c.stored << ", button " << id;
            }
            dlg.Click(IDOK);
        });
        EXPECT_EQ(app.m_nImgType, c.afterOk) << c.stored;
    }
}

TEST_F(ConfigDlgTest, RadioButtonsChooseTheTypeOneAtATime) {
    const struct {
        int button;
        int stored;
    } cases[] = {{IDC_BMP, IMAGE_TYPE_BMP}, {IDC_PNG, IMAGE_TYPE_PNG}, {IDC_JPG, IMAGE_TYPE_JPG}};
    for (const auto& c : cases) {
        app.m_nImgType = IMAGE_TYPE_PNG; // every case moves the check off another button
        if (c.button == IDC_PNG) {
            app.m_nImgType = IMAGE_TYPE_BMP;
        }
        Run([&](SimDialogPeer& dlg) {
            dlg.Click(c.button);
            for (const int id : {IDC_BMP, IDC_JPG, IDC_PNG}) {
                EXPECT_EQ(dlg.GetCheck(id), id == c.button) << c.button << ", button " << id;
            }
            dlg.Click(IDOK);
        });
        EXPECT_EQ(app.m_nImgType, c.stored);
    }
}

TEST_F(ConfigDlgTest, OkStoresWhatWasTypedAsTextToIntReadsIt) {
    app.m_nX = -5;
    Run([&](SimDialogPeer& dlg) {
        EXPECT_EQ(dlg.GetItemText(IDC_X), "-5") << "a stored negative shows in a digits-only edit";
        dlg.Type(IDC_Y, "abc");   // digits only: the letters never arrive
        dlg.Type(IDC_W, "1x2y0"); // -> "120"
        dlg.Type(IDC_PAUSE, "250ms");
        dlg.Type(IDC_IMGBASE, "  /tmp/with blanks/f  ");
        dlg.Type(IDC_QUALITY, "300");
        dlg.Click(IDOK);
    });
    EXPECT_EQ(app.m_nX, -5);
    EXPECT_EQ(app.m_nY, 0);
    EXPECT_EQ(app.m_nW, 120);
    EXPECT_EQ(app.m_nPause, 250);
    EXPECT_EQ(app.m_sImgBase, "  /tmp/with blanks/f  ");
    EXPECT_EQ(app.m_nJpgQuality, 300);
}

TEST_F(ConfigDlgTest, PauseTakesAnyText) {
    const std::pair<const char*, int> cases[] = {
        {"250ms", 250}, {" 42", 42}, {"ms", 0}, {"-100", -100}, {"", 0}};
    for (const auto& [typed, stored] : cases) {
        Run([&](SimDialogPeer& dlg) {
            dlg.Type(IDC_PAUSE, typed);
            dlg.Click(IDOK);
        });
        EXPECT_EQ(app.m_nPause, stored) << '"' << typed << '"';
    }
}

TEST_F(ConfigDlgTest, EscapeAfterChangingEverythingStoresNothing) {
    const int result = Run([&](SimDialogPeer& dlg) {
        for (int id : {IDC_X, IDC_Y, IDC_W, IDC_H, IDC_PAUSE, IDC_QUALITY}) {
            dlg.Type(id, "7");
        }
        dlg.Type(IDC_IMGBASE, "/elsewhere/");
        dlg.Click(IDC_BMP);
        dlg.PressEscape();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(app.m_nX, 6);
    EXPECT_EQ(app.m_nW, 384);
    EXPECT_EQ(app.m_nPause, 500);
    EXPECT_EQ(app.m_nJpgQuality, 100);
    EXPECT_EQ(app.m_sImgBase, "C:\\buffer");
    EXPECT_EQ(app.m_nImgType, IMAGE_TYPE_JPG);
}

// The group "Run": the stop rule's radios, both keys' lists and the frame cap show the settings,
// and OK stores what is chosen.
TEST_F(ConfigDlgTest, RunGroupShowsHowARunEndsAndOkStoresWhatIsChosen) {
    Run([&](SimDialogPeer& dlg) {
        EXPECT_TRUE(dlg.GetCheck(IDC_STOP_TITLE));
        EXPECT_FALSE(dlg.GetCheck(IDC_STOP_PICTURE));
        const std::vector<std::string>& first = dlg.ListItems(IDC_FIRST_KEY);
        const std::vector<std::string>& next = dlg.ListItems(IDC_NEXT_KEY);
        ASSERT_EQ(first.size(), 48u);
        ASSERT_EQ(next.size(), 47u);
        EXPECT_EQ(first[0], "(none)");
        EXPECT_EQ(first[1], "Home");
        EXPECT_EQ(next[3], "Page Down");
        EXPECT_EQ(next[5], "Right arrow");
        EXPECT_EQ(next[11], "A");
        EXPECT_EQ(next[46], "9");
        EXPECT_EQ(dlg.GetListSelection(IDC_FIRST_KEY), 1);
        EXPECT_EQ(dlg.GetListSelection(IDC_NEXT_KEY), 3);
        EXPECT_EQ(dlg.GetItemText(IDC_MAX_FRAMES), "0");
        dlg.PressEnter();
    });
    EXPECT_EQ(app.m_nStopRule, STOP_RULE_TITLE);
    EXPECT_EQ(app.m_sFirstKey, "Home");
    EXPECT_EQ(app.m_sNextKey, "Page_Down");
    EXPECT_EQ(app.m_nMaxFrames, 0);

    Run([&](SimDialogPeer& dlg) {
        dlg.Click(IDC_STOP_PICTURE);
        EXPECT_FALSE(dlg.GetCheck(IDC_STOP_TITLE));
        EXPECT_TRUE(dlg.GetCheck(IDC_JPG)) << "the image type's group is another one";
        dlg.Choose(IDC_FIRST_KEY, 0);
        dlg.Choose(IDC_NEXT_KEY, 5);
        dlg.Type(IDC_MAX_FRAMES, "-12x"); // digits only
        dlg.Click(IDOK);
    });
    EXPECT_EQ(app.m_nStopRule, STOP_RULE_PICTURE);
    EXPECT_EQ(app.m_sFirstKey, "");
    EXPECT_EQ(app.m_sNextKey, "Right");
    EXPECT_EQ(app.m_nMaxFrames, 12);

    // Shown as stored: no first key, Right, the picture rule; a stored negative cap as it is.
    app.m_nMaxFrames = -3;
    app.m_sFirstKey = "z";
    app.m_sNextKey = "Next";
    Run([&](SimDialogPeer& dlg) {
        EXPECT_TRUE(dlg.GetCheck(IDC_STOP_PICTURE));
        EXPECT_EQ(dlg.GetListSelection(IDC_FIRST_KEY), 1 + 11 + 25);
        EXPECT_EQ(dlg.GetListSelection(IDC_NEXT_KEY), 3);
        EXPECT_EQ(dlg.GetItemText(IDC_MAX_FRAMES), "-3");
        dlg.Click(IDC_STOP_TITLE);
        dlg.PressEscape();
    });
    EXPECT_EQ(app.m_nStopRule, STOP_RULE_PICTURE) << "Escape stores nothing";
    EXPECT_EQ(app.m_sNextKey, "Next");
    Run([&](SimDialogPeer& dlg) { dlg.Click(IDOK); });
    EXPECT_EQ(app.m_sFirstKey, "z");
    EXPECT_EQ(app.m_sNextKey, "Page_Down") << "the same key, by its name in the list";
    EXPECT_EQ(app.m_nMaxFrames, -3);
}

} // namespace
