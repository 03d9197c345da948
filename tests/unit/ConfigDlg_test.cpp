// The configuration dialog over in-memory controls: what it shows, what OK stores, and that
// Escape stores nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "app/CaptureApp.h"
#include "capture/BuildCapabilities.h"
#include "config/ConfigDlg.h"
#include "document/Ocr.h"
#include "document/PdfDocument.h"
#include "res/resource.h"
#include "ui/sim/SimDialogPeer.h"
#include "ui/sim/SimPlatform.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test gets its own in-memory desktop, but the settings object is reached by reference and
// outlives the fixture. SetUp therefore puts it back to its defaults, so that what one test stores
// with OK does not reach the next. The numbers expected below (6, 46, 384, 288, 500, 100) are
// those defaults.
class ConfigDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSimPlatform(&sim);
        app.SetDefaults();
        app.m_sImgBase = "C:\\buffer";
    }
    void TearDown() override {
        // The script's lambda captures locals of the test body by reference, and these are gone by
        // now. The desktop is then withdrawn before the fixture destroys it, so no global pointer
        // to a dead object stays behind.
        sim.SetModalScript(nullptr);
        SetSimPlatform(nullptr);
    }

    // Opens one dialog over the current settings and lets `user` play the person inside DoModal,
    // so the checks in the script run while the dialog is open; the result is the id it ended
    // with. Settings stay in `app` between calls, so a second Run in the same test starts from
    // what the first one stored. The capabilities are built anew for each dialog, so a flag
    // changed on `sim` beforehand takes effect.
    int Run(const std::function<void(SimDialogPeer&)>& user) {
        sim.SetModalScript(user);
        const Capabilities can = BuildCapabilities(sim);
        CConfigDlg dialog(app, can, sim);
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
        // The settings are compared after this Enter although nothing was edited: the trip from
        // number to text and back must not alter a value.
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
        // The number in the settings before the dialog opens, the button that must be checked for
        // it, and the number left after OK without any other click. Confirming alone thus rewrites
        // an unknown value: 4 shows JPG and comes back as 2.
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

// Both check boxes go through the same cases. Any stored value other than 0 shows as checked, and
// OK writes 1 for it, so 7 comes back as 1; two clicks on an empty box end at 0 again.
TEST_F(ConfigDlgTest, TheCheckBoxesShowTheirSettingsAndEachClickTurnsOne) {
    struct Case {
        int stored;
        bool shown;
        int clicks;
        int afterOk;
    };
    for (const Case c : {Case{0, false, 0, 0}, Case{1, true, 0, 1}, Case{0, false, 1, 1},
                         Case{1, true, 1, 0}, Case{0, false, 2, 0}, Case{7, true, 0, 1}}) {
        for (const auto& [id, setting] : {std::pair{IDC_AUTOPAUSE, &app.m_bAutoPause},
                                          std::pair{IDC_RUN_LOG, &app.m_bRunLog}}) {
            // Both are cleared because the previous pass left its result in `app`, and the sum
            // checked at the end needs the box not under test to start from 0.
            app.m_bAutoPause = 0;
            app.m_bRunLog = 0;
            *setting = c.stored;
            Run([&](SimDialogPeer& dlg) {
                EXPECT_EQ(dlg.GetCheck(id), c.shown) << id << ": " << c.stored;
                for (int i = 0; i < c.clicks; ++i) {
                    dlg.Click(id);
                }
                EXPECT_TRUE(dlg.GetCheck(IDC_JPG)) << "the check box is in no radio group";
                dlg.Click(IDOK);
            });
            EXPECT_EQ(*setting, c.afterOk) << id << ": " << c.stored << " and " << c.clicks;
            // The setting under test was just found equal to afterOk, so the sum matches only if
            // the other one is still 0.
            EXPECT_EQ(app.m_bAutoPause + app.m_bRunLog, c.afterOk) << "the other one stays off";
        }
    }
}

TEST_F(ConfigDlgTest, OkStoresWhatWasTypedAsTextToIntReadsIt) {
    // The digits-only filter applies to typing and not to text the dialog sets itself. This edit
    // is never typed into, so OK reads "-5" back unchanged.
    app.m_nX = -5;
    Run([&](SimDialogPeer& dlg) {
        EXPECT_EQ(dlg.GetItemText(IDC_X), "-5") << "a stored negative shows in a digits-only edit";
        // Typing replaces the old text: "46" is gone, nothing takes its place, and the empty edit
        // is stored as 0.
        dlg.Type(IDC_Y, "abc");   // digits only: the letters never arrive
        dlg.Type(IDC_W, "1x2y0"); // -> "120"
        // This edit does let letters in; the conversion to a number stops at the first of them,
        // which gives 250.
        dlg.Type(IDC_PAUSE, "250ms");
        // The blanks at both ends belong to the path and must survive, unlike those around a key
        // description.
        dlg.Type(IDC_IMGBASE, "  /tmp/with blanks/f  ");
        // The dialog sets no upper limit on the quality; 300 is stored as typed.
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
    // The conversion skips a leading blank, takes a minus sign and stops at the first character
    // that is no digit; text without a leading number, or none at all, gives 0.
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
        // The typed text lives in the controls until OK copies it to the settings, so leaving by
        // Escape needs no undoing.
        for (int id : {IDC_X, IDC_Y, IDC_W, IDC_H, IDC_PAUSE, IDC_QUALITY}) {
            dlg.Type(id, "7");
        }
        dlg.Type(IDC_IMGBASE, "/elsewhere/");
        dlg.Click(IDC_BMP);
        dlg.Click(IDC_AUTOPAUSE);
        dlg.PressEscape();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(app.m_nX, 6);
    EXPECT_EQ(app.m_nW, 384);
    EXPECT_EQ(app.m_nPause, 500);
    EXPECT_EQ(app.m_nJpgQuality, 100);
    EXPECT_EQ(app.m_sImgBase, "C:\\buffer");
    EXPECT_EQ(app.m_nImgType, IMAGE_TYPE_JPG);
    EXPECT_EQ(app.m_bAutoPause, 0);
}

// Pick: the dialog steps aside while the user drags, and the edits take the rectangle from
// the drag's two corners, whichever way it went. OK stores it; Escape drops it.
TEST_F(ConfigDlgTest, PickFillsTheRectangleFromTheDragAndOkStoresIt) {
    const WindowId target = sim.AddWindow("Preview");
    const struct {
        // The window, then the point where the drag began and the point where it ended, as x, y,
        // x, y. The rectangle takes the smaller x and y as its corner and the differences as its
        // size: from (110, 80) to (10, 30) gives 10, 30 and 100 by 50. A corner may be negative: x
        // from -4 to 3 starts at -4 and is 7 wide.
        PickedDrag drag;
        int x, y, w, h;
    } cases[] = {
        {{target, 10, 30, 110, 80}, 10, 30, 100, 50}, // down and right
        {{target, 110, 80, 10, 30}, 10, 30, 100, 50}, // up and left
        {{target, 50, 5, 20, 45}, 20, 5, 30, 40},     // down and left
        {{target, -4, -2, 3, 1}, -4, -2, 7, 3},       // from outside the frame
    };
    for (const auto& c : cases) {
        bool hiddenWhilePicking = false;
        Run([&](SimDialogPeer& dlg) {
            // Set inside the user's script because it needs the open dialog to see whether it is
            // hidden. It runs during the click on Pick, and its return value says whether a drag
            // took place.
            sim.SetPickScript([&](PickedDrag& drag, std::string&) {
                hiddenWhilePicking = !dlg.Visible();
                drag = c.drag;
                return true;
            });
            dlg.Click(IDC_PICK);
            EXPECT_TRUE(dlg.Visible());
            EXPECT_EQ(dlg.GetItemText(IDC_X), std::to_string(c.x));
            EXPECT_EQ(dlg.GetItemText(IDC_Y), std::to_string(c.y));
            EXPECT_EQ(dlg.GetItemText(IDC_W), std::to_string(c.w));
            EXPECT_EQ(dlg.GetItemText(IDC_H), std::to_string(c.h));
            dlg.Click(IDOK);
        });
        EXPECT_TRUE(hiddenWhilePicking);
        EXPECT_EQ(app.m_nX, c.x);
        EXPECT_EQ(app.m_nY, c.y);
        EXPECT_EQ(app.m_nW, c.w);
        EXPECT_EQ(app.m_nH, c.h);
    }
}

TEST_F(ConfigDlgTest, PickedRectangleIsDroppedByEscape) {
    const WindowId target = sim.AddWindow("Preview");
    sim.SetPickScript([&](PickedDrag& drag, std::string&) {
        drag = {target, 1, 2, 30, 40};
        return true;
    });
    const int result = Run([&](SimDialogPeer& dlg) {
        dlg.Click(IDC_PICK);
        // 30 - 1 = 29 shows that the pick did reach the edits; without this check the test would
        // also pass if Pick had done nothing at all.
        EXPECT_EQ(dlg.GetItemText(IDC_W), "29");
        dlg.PressEscape();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(app.m_nX, 6);
    EXPECT_EQ(app.m_nY, 46);
    EXPECT_EQ(app.m_nW, 384);
    EXPECT_EQ(app.m_nH, 288);
}

// Nothing picked leaves the edits as they were (typed values included): a cancelled pick, a
// press on no window or on one of our own, a drag without area, and a pick that could not
// begin, which alone says so in a message box.
TEST_F(ConfigDlgTest, NothingPickedChangesNothing) {
    const WindowId target = sim.AddWindow("Preview");
    struct Case {
        const char* what;
        // What the pick returns. In the cancelled case it is false beside a drag that would make a
        // good rectangle, so the dialog must go by the return value and not by the coordinates.
        bool dragged;
        PickedDrag drag;
        std::string error;
        // A flag instead of a window in `drag`, because the dialog's own id exists only once it is
        // open; the script then fills in the drag.
        bool ownWindow;
    };
    const Case cases[] = {
        {"cancelled", false, {target, 1, 2, 30, 40}, "", false},
        {"could not begin", false, {}, "the pointer is held by another program", false},
        {"no window", true, {kNoWindow, 1, 2, 30, 40}, "", false},
        {"our own window", true, {}, "", true},
        {"no width", true, {target, 5, 2, 5, 40}, "", false},
        {"no height", true, {target, 1, 9, 30, 9}, "", false},
    };
    for (const Case& c : cases) {
        // The desktop keeps its message boxes for the whole test, so each case counts only what it
        // adds.
        const std::size_t boxesBefore = sim.MessageBoxes().size();
        Run([&](SimDialogPeer& dlg) {
            // In the first pass 6 is stored and 77 only typed, so a dialog that loaded its
            // settings again after a failed pick would be caught here.
            dlg.Type(IDC_X, "77");
            sim.SetPickScript([&](PickedDrag& drag, std::string& error) {
                drag = c.drag;
                if (c.ownWindow) {
                    drag = {dlg.GetWindowId(), 1, 2, 30, 40};
                }
                error = c.error;
                return c.dragged;
            });
            dlg.Click(IDC_PICK);
            EXPECT_TRUE(dlg.Visible()) << c.what;
            EXPECT_EQ(dlg.GetItemText(IDC_X), "77") << c.what;
            EXPECT_EQ(dlg.GetItemText(IDC_Y), "46") << c.what;
            EXPECT_EQ(dlg.GetItemText(IDC_W), "384") << c.what;
            EXPECT_EQ(dlg.GetItemText(IDC_H), "288") << c.what;
            dlg.Click(IDOK);
        });
        EXPECT_EQ(app.m_nX, 77) << c.what;
        EXPECT_EQ(app.m_nW, 384) << c.what;
        ASSERT_EQ(sim.MessageBoxes().size(), boxesBefore + (c.error.empty() ? 0 : 1)) << c.what;
        if (!c.error.empty()) {
            EXPECT_NE(sim.MessageBoxes().back().text.find(c.error), std::string::npos);
        }
    }
}

// Show outlines the edits' rectangle, typed or not yet stored, on the window the user had in
// front before the dialog opened, and takes it away after two seconds.
TEST_F(ConfigDlgTest, ShowOutlinesTheEditsOnThePreviousWindowForTwoSeconds) {
    const WindowId target = sim.AddWindow("Preview");
    // Done before the dialog opens, since the window in front at that moment is the one to outline
    // on.
    sim.SetForeground(target);
    Run([&](SimDialogPeer& dlg) {
        dlg.Type(IDC_W, "120");
        dlg.Click(IDC_SHOW);
        // The list keeps outlines that have been taken away, so its size counts the presses that
        // drew one and the index follows their order. A failing ASSERT in here leaves only the
        // script; the test goes on after Run.
        ASSERT_EQ(sim.Outlines().size(), 1u);
        const SimOutline& outline = sim.Outlines()[0];
        EXPECT_EQ(outline.window, target);
        EXPECT_EQ(outline.x, 6);
        EXPECT_EQ(outline.y, 46);
        EXPECT_EQ(outline.w, 120);
        EXPECT_EQ(outline.h, 288);
        // One millisecond short of the limit the outline must still be there, and at the limit it
        // must be gone.
        sim.Advance(kOutlineShownMs - 1);
        EXPECT_TRUE(sim.Outlines()[0].shown);
        sim.Advance(1);
        EXPECT_FALSE(sim.Outlines()[0].shown);
        // The outline's timer must be stopped once it has done its work, or it would go on firing
        // while the dialog is open.
        EXPECT_FALSE(sim.TimerRunning(dlg.Owner(), TIMER_OUTLINE));

        // Pressed again while shown, the new outline replaces the old one and has its own two
        // seconds.
        dlg.Click(IDC_SHOW);
        // Counted from the second press, the third comes at 1000 ms and the check at 2500. A timer
        // left from the second press would fire at 2000 and take the third outline away; with its
        // own time it is only 1500 ms old and still shown.
        sim.Advance(1000);
        dlg.Click(IDC_SHOW);
        ASSERT_EQ(sim.Outlines().size(), 3u);
        EXPECT_FALSE(sim.Outlines()[1].shown);
        sim.Advance(1500);
        EXPECT_TRUE(sim.Outlines()[2].shown);
        dlg.Click(IDOK);
    });
    // Closing the dialog takes the outline with it.
    EXPECT_FALSE(sim.Outlines()[2].shown);
    EXPECT_EQ(sim.MessageBoxes().size(), 0u);
}

TEST_F(ConfigDlgTest, ShowAfterAPickOutlinesOnThePickedWindow) {
    const WindowId before = sim.AddWindow("Editor");
    const WindowId picked = sim.AddWindow("Preview");
    // The editor is in front when the dialog opens and would be outlined without a pick; the
    // picked window has to win over it.
    sim.SetForeground(before);
    sim.SetPickScript([&](PickedDrag& drag, std::string&) {
        drag = {picked, 3, 4, 13, 24};
        return true;
    });
    Run([&](SimDialogPeer& dlg) {
        dlg.Click(IDC_PICK);
        dlg.Click(IDC_SHOW);
        dlg.Click(IDOK);
    });
    ASSERT_EQ(sim.Outlines().size(), 1u);
    EXPECT_EQ(sim.Outlines()[0].window, picked);
    EXPECT_EQ(sim.Outlines()[0].w, 10);
}

// Nothing to outline on, or nothing to outline: no outline; a message only for the first.
TEST_F(ConfigDlgTest, ShowWithoutAWindowSaysSoAndWithoutAreaDoesNothing) {
    // No window has been added yet, so the default rectangle has an area but nothing to be drawn
    // on.
    Run([&](SimDialogPeer& dlg) {
        dlg.Click(IDC_SHOW);
        dlg.Click(IDOK);
    });
    EXPECT_EQ(sim.MessageBoxes().size(), 1u);

    const WindowId target = sim.AddWindow("Preview");
    sim.SetForeground(target);
    Run([&](SimDialogPeer& dlg) {
        dlg.Type(IDC_H, "0");
        dlg.Click(IDC_SHOW);
        dlg.Click(IDOK);
    });
    sim.CloseWindow(target);
    Run([&](SimDialogPeer& dlg) {
        // The previous OK stored a height of 0. Typing 5 gives the rectangle an area again, so
        // what this Show lacks is the window, closed just before.
        dlg.Type(IDC_H, "5");
        dlg.Click(IDC_SHOW);
        dlg.Click(IDOK);
    });
    EXPECT_EQ(sim.Outlines().size(), 0u);
    // One box from the first dialog and one from the last; the height of 0 added none.
    EXPECT_EQ(sim.MessageBoxes().size(), 2u);
}

// The group "Run": the stop rule's radios, both key fields and the frame cap show the settings,
// and OK stores what is chosen or typed.
TEST_F(ConfigDlgTest, RunGroupShowsHowARunEndsAndOkStoresWhatIsChosen) {
    Run([&](SimDialogPeer& dlg) {
        EXPECT_TRUE(dlg.GetCheck(IDC_STOP_TITLE));
        EXPECT_FALSE(dlg.GetCheck(IDC_STOP_PICTURE));
        // Only the first key may be left out, so "(none)" heads this list and is absent from the
        // next key's.
        EXPECT_THAT(dlg.ListItems(IDC_FIRST_KEY),
                    ElementsAre("(none)", "Home", "End", "Page_Down", "Page_Up", "Right", "Down",
                                "space", "Return", "ctrl+Home", "ctrl+End", "g g", "G"));
        EXPECT_THAT(dlg.ListItems(IDC_NEXT_KEY),
                    ElementsAre("Home", "End", "Page_Down", "Page_Up", "Right", "Down", "space",
                                "Return", "ctrl+Home", "ctrl+End", "g g", "G"));
        EXPECT_EQ(dlg.GetItemText(IDC_FIRST_KEY), "Home");
        EXPECT_EQ(dlg.GetItemText(IDC_NEXT_KEY), "Page_Down");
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
        // The index counts from 0 in a list without "(none)": 4 is "Right" here, while in the
        // first key's list it would be "Page_Up".
        dlg.Choose(IDC_NEXT_KEY, 4);
        dlg.Type(IDC_MAX_FRAMES, "-12x"); // digits only
        dlg.Click(IDOK);
    });
    EXPECT_EQ(app.m_nStopRule, STOP_RULE_PICTURE);
    EXPECT_EQ(app.m_sFirstKey, "");
    EXPECT_EQ(app.m_sNextKey, "Right");
    EXPECT_EQ(app.m_nMaxFrames, 12);

    // Shown as stored: no first key, the picture rule; a stored negative cap as it is.
    app.m_nMaxFrames = -3;
    // A key that is not in the list must still be shown and stored again, so the field has to take
    // free text as well as a choice.
    app.m_sNextKey = "Next";
    Run([&](SimDialogPeer& dlg) {
        EXPECT_TRUE(dlg.GetCheck(IDC_STOP_PICTURE));
        EXPECT_EQ(dlg.GetItemText(IDC_FIRST_KEY), "(none)");
        EXPECT_EQ(dlg.GetItemText(IDC_NEXT_KEY), "Next");
        EXPECT_EQ(dlg.GetItemText(IDC_MAX_FRAMES), "-3");
        dlg.Click(IDC_STOP_TITLE);
        dlg.PressEscape();
    });
    EXPECT_EQ(app.m_nStopRule, STOP_RULE_PICTURE) << "Escape stores nothing";
    EXPECT_EQ(app.m_sNextKey, "Next");
    // OK with nothing touched must write back what was loaded: the shown "(none)" becomes the
    // empty string again and not that text, and the cap stays -3 because it was never typed.
    Run([&](SimDialogPeer& dlg) { dlg.Click(IDOK); });
    EXPECT_EQ(app.m_sFirstKey, "");
    EXPECT_EQ(app.m_sNextKey, "Next");
    EXPECT_EQ(app.m_nMaxFrames, -3);
}

// Any description may be typed; OK stores its normalised form. One that does not read is
// named in a message box with what is wrong, the dialog stays open and nothing is stored
// until it is mended.
TEST_F(ConfigDlgTest, TypedKeysAreStoredNormalisedAndWrongOnesKeepTheDialogOpen) {
    const int result = Run([&](SimDialogPeer& dlg) {
        dlg.Type(IDC_FIRST_KEY, " Control+Home ");
        // A blank separates one key press from the next, as in "g g", so this reads as two keys
        // and fails at "Page"; the single key is written with an underscore. The first key typed
        // above is valid, and the message has to name the other field.
        dlg.Type(IDC_NEXT_KEY, "Page Down");
        dlg.Type(IDC_X, "77");
        dlg.Click(IDOK);
        ASSERT_EQ(sim.MessageBoxes().size(), 1u);
        EXPECT_THAT(sim.MessageBoxes()[0].text,
                    HasSubstr("The next key \"Page Down\" cannot be used: \"Page\" is not a key"));
        EXPECT_EQ(app.m_nX, 6) << "nothing is stored";
        dlg.Type(IDC_NEXT_KEY, "shift+");
        dlg.PressEnter();
        ASSERT_EQ(sim.MessageBoxes().size(), 2u);
        EXPECT_THAT(sim.MessageBoxes()[1].text, HasSubstr("must be followed by a key name"));
        // Now the next key is valid and the first is not: a modifier alone is no key press. This
        // shows that each field is checked and named for itself.
        dlg.Type(IDC_FIRST_KEY, "ctrl");
        dlg.Type(IDC_NEXT_KEY, "g  g");
        dlg.Click(IDOK);
        ASSERT_EQ(sim.MessageBoxes().size(), 3u);
        EXPECT_THAT(sim.MessageBoxes()[2].text, HasSubstr("The first key \"ctrl\""));
        dlg.Type(IDC_FIRST_KEY, "Control+Home");
        dlg.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Still three: the last OK, with both descriptions mended, adds no message. X, typed before
    // the first refusal, is stored by that same OK, so a refusal leaves the other edits alone.
    EXPECT_EQ(sim.MessageBoxes().size(), 3u);
    EXPECT_EQ(app.m_sFirstKey, "ctrl+Home");
    EXPECT_EQ(app.m_sNextKey, "g g");
    EXPECT_EQ(app.m_nX, 77);

    // Escape after a wrong description stores nothing, as ever.
    const int escaped = Run([&](SimDialogPeer& dlg) {
        dlg.Type(IDC_NEXT_KEY, "nonsense");
        dlg.Click(IDOK);
        dlg.PressEscape();
    });
    EXPECT_EQ(escaped, IDCANCEL);
    EXPECT_EQ(app.m_sNextKey, "g g");
}

} // namespace

namespace {
// A desktop that cannot pick or outline (sway): both buttons are greyed, and the typed
// rectangle is all there is.
TEST_F(ConfigDlgTest, PickAndShowAreDisabledWhereTheDesktopCannotDoThem) {
    for (const bool offered : {true, false}) {
        // Must be set before Run, which asks the desktop for its capabilities before it makes the
        // dialog.
        sim.pickAndShow = offered;
        Run([&](SimDialogPeer& dlg) {
            EXPECT_EQ(dlg.ItemEnabled(IDC_PICK), offered);
            EXPECT_EQ(dlg.ItemEnabled(IDC_SHOW), offered);
            dlg.Type(IDC_X, "7");
            dlg.PressEnter();
        });
        EXPECT_EQ(app.m_nX, 7);
    }
}
// The choices for a document depend on what was built in, so the test is skipped unless both PDF
// output and text recognition are there.
TEST_F(ConfigDlgTest, DocumentGroupStoresTheChoiceAndOnlyALanguageOfNames) {
    if (!PdfAvailable() || !OcrAvailable()) {
        GTEST_SKIP() << "this build makes no searchable document";
    }
    Run([&](SimDialogPeer& dlg) {
        EXPECT_TRUE(dlg.GetCheck(IDC_DOC_NONE));
        EXPECT_FALSE(dlg.GetCheck(IDC_DOC_PDF));
        EXPECT_EQ(dlg.GetItemText(IDC_OCR_LANG), "eng");
        dlg.Click(IDC_DOC_SEARCHABLE);
        EXPECT_FALSE(dlg.GetCheck(IDC_DOC_NONE));
        EXPECT_TRUE(dlg.GetCheck(IDC_JPG)) << "a radio group of its own";
        dlg.Type(IDC_OCR_LANG, "eng/../x");
        // Typed before the refused OK and not again, so finding 5 stored at the end shows that the
        // refusal kept the edits.
        dlg.Type(IDC_MAX_FRAMES, "5");
        dlg.Click(IDOK);
        EXPECT_FALSE(dlg.Ended()) << "a language that is no name keeps the dialog open";
        // Several languages are joined by a plus sign, and the text is stored as typed.
        dlg.Type(IDC_OCR_LANG, "eng+deu");
        dlg.Click(IDOK);
    });
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_EQ(sim.MessageBoxes()[0].icon, MessageBoxIcon::Error);
    // 2 is the searchable document; 1 is the plain PDF, as the next dialog shows.
    EXPECT_EQ(app.m_nDocument, 2);
    EXPECT_EQ(app.m_sOcrLang, "eng+deu");
    EXPECT_EQ(app.m_nMaxFrames, 5);

    app.m_nDocument = 1;
    Run([&](SimDialogPeer& dlg) {
        EXPECT_TRUE(dlg.GetCheck(IDC_DOC_PDF));
        dlg.Click(IDC_DOC_NONE);
        dlg.PressEscape();
    });
    EXPECT_EQ(app.m_nDocument, 1) << "Escape stores nothing";
}

} // namespace
