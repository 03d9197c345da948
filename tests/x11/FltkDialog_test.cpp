// Our FLTK dialogs against a real X server with openbox, driven with real pointer clicks and
// key presses: commands, digits-only edits, radio groups, Enter and Escape, timers inside
// nested modal loops, the main window's own caption, the configuration dialog's placement,
// close requests and quit signals.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "FltkTestDriver.h"
#include "ThisBuildsTemplates.h"
#include "document/PdfDocument.h"
#include "res/AppIcon.h"
#include "res/DialogTemplates.h"
#include "ui/fltk/FltkCaptionBar.h"
#include "ui/fltk/FltkQuitSignals.h"

using namespace fltk_test;

namespace {
// GoogleTest owns the Session from here on and deletes it after the last test. The variable exists
// so that the registration runs during static initialisation, ahead of the tests that reach the
// session through U().
[[maybe_unused]] auto* const kSession = ::testing::AddGlobalTestEnvironment(new Session);

// The ids stay clear of IDOK (1) and IDCANCEL (2), so a recorded command tells a click on a
// control from what Enter or Escape gave.
constexpr int kOne = 100, kTwo = 101;
constexpr int kDigits = 200, kAnyText = 201;
constexpr int kRadioA = 300, kRadioB = 301, kRadioC = 302, kRadioD = 303;
constexpr int kList = 400;

constexpr std::uint32_t kChildVisible = ws::kChild | ws::kVisible;

// A decorated test dialog with one of every control; A/B and C/D are two radio groups.
DialogTemplate TestTemplate(ControlKind secondButtonKind = ControlKind::PushButton) {
    DialogTemplate d;
    d.id = 900;
    d.caption = "Test dialog";
    d.cx = 150;
    d.cy = 70;
    d.style = ws::kPopup | ws::kVisible | ws::kCaption | ws::kSysMenu | ws::kDsModalFrame;
    // The order counts. A control with kGroup opens a group that lasts until the next control with
    // kGroup, so A excludes B, C excludes D, and the label's kGroup closes the group of C and D.
    // DropDownHoldsTypedTextOrAChosenItem erases the label by its index, 8, so a control inserted
    // above it shifts that index.
    d.controls = {
        {kOne, ControlKind::PushButton, "One", 5, 5, 50, 14, kChildVisible | ws::kTabStop, 0},
        {kTwo, secondButtonKind, "Two", 60, 5, 50, 14, kChildVisible | ws::kTabStop, 0},
        {kDigits, ControlKind::Edit, "", 5, 25, 50, 13,
         kChildVisible | ws::kTabStop | ws::kEsNumber | 0x00800000, 0},
        {kAnyText, ControlKind::Edit, "", 60, 25, 50, 13, kChildVisible | ws::kTabStop | 0x00800000,
         0},
        {kRadioA, ControlKind::AutoRadio, "A", 5, 45, 30, 10, kChildVisible | ws::kGroup, 0},
        {kRadioB, ControlKind::AutoRadio, "B", 40, 45, 30, 10, kChildVisible, 0},
        {kRadioC, ControlKind::AutoRadio, "C", 75, 45, 30, 10, kChildVisible | ws::kGroup, 0},
        {kRadioD, ControlKind::AutoRadio, "D", 110, 45, 30, 10, kChildVisible, 0},
        {-1, ControlKind::Label, "end", 5, 58, 30, 9, kChildVisible | ws::kGroup, 0},
        {kList, ControlKind::DropDownList, "", 115, 5, 30, 60,
         kChildVisible | ws::kTabStop | ws::kGroup | 0x00200003, 0},
    };
    return d;
}

// Centre of a control in window pixels.
std::pair<int, int> CentreOf(const DialogTemplate& d, int controlId, int captionHeight = 0) {
    // What Find returns is dereferenced at once, so controlId must name a control of d. Position
    // and size are converted separately, and the size is then halved in whole pixels. At 1.5
    // pixels per horizontal unit, "Two" (x 60, width 50) gives 90 + 75 / 2 = 127.
    const DialogControl* c = d.Find(controlId);
    return {DluToPixelsX(c->x) + DluToPixelsX(c->cx) / 2,
            captionHeight + DluToPixelsY(c->y) + DluToPixelsY(c->cy) / 2};
}

// Keys pressed at once after a click can overtake it; a user is never that fast.
constexpr int kSettle = 150;

User& U() {
    return Session::user();
}

// Waits until the dialog's window is on screen and holds the keyboard focus.
Script& WaitShown(Script& script, RecordingDialog& dialog) {
    // Focus matters as much as visibility: Key and Type name no window, so a key pressed before
    // the focus has arrived would go elsewhere. The script is handed back so that a test can chain
    // its own steps, and the dialog is held by reference, so it must outlive the script's run.
    return script.WaitFor("window shown and focused", [&dialog] {
        return U().Viewable(dialog.Xid()) && U().HasFocus(dialog.Xid());
    });
}

void ClickControl(RecordingDialog& dialog, const DialogTemplate& d, int controlId) {
    // The test template's title bar is drawn by the window manager outside the dialog's own
    // window, so CentreOf keeps its caption height of 0 here.
    const auto [x, y] = CentreOf(d, controlId);
    U().ClickIn(dialog.Xid(), x, y);
}

// Runs the dialog with the script started from OnInitDialog; fails the test on a timeout.
int RunWithScript(RecordingDialog& dialog, Script& script) {
    // DoModal returns only when the dialog has ended, so the steps have to run from inside its
    // loop, and one of them, or a command that ends the dialog, must bring that end about. This
    // replaces any onInit set before: a test that needs its own calls script.Start() and DoModal
    // itself.
    dialog.onInit = [&script] { script.Start(); };
    const int result = dialog.DoModal();
    // A timeout names the wait that never came true. Finished covers the other case, a dialog that
    // ended before the script reached its last step.
    EXPECT_FALSE(script.TimedOut()) << "gave up waiting for: " << script.WaitingFor();
    EXPECT_TRUE(script.Finished());
    return result;
}

std::string ItemText(RecordingDialog& dialog, int id) {
    return dialog.GetDlgItemText(id);
}
} // namespace

TEST(FltkDialog, ClickOnAButtonReachesOnCommandWithItsId) {
    // "Two" is clicked before "One", so the recorded order cannot be taken for the template's, and
    // the second click waits until the first has been recorded. 42 is no control's id, so as a
    // result it can only be the value passed to EndDialog.
    const DialogTemplate d = TestTemplate();
    RecordingDialog dialog(d);
    Script script;
    WaitShown(script, dialog)
        .Then([&] { ClickControl(dialog, d, kTwo); })
        .WaitFor("the click", [&] { return !dialog.commands.empty(); })
        .Then([&] { ClickControl(dialog, d, kOne); })
        .WaitFor("the second click", [&] { return dialog.commands.size() == 2; })
        .Then([&] { dialog.EndDialog(42); });

    EXPECT_EQ(RunWithScript(dialog, script), 42);
    EXPECT_EQ(dialog.commands, (std::vector<int>{kTwo, kOne}));
}

TEST(FltkDialog, NumberEditTakesOnlyTypedDigitsButShowsWhatTheProgramSets) {
    const DialogTemplate d = TestTemplate();
    RecordingDialog dialog(d);
    // Both edits get the same keys, a1b2c3, so the plain one shows that the letters do arrive and
    // that it is the number style that drops them in the other.
    std::string typedDigits, setByProgram;
    Script script;
    WaitShown(script, dialog)
        .Then([&] { ClickControl(dialog, d, kDigits); })
        .Pause(kSettle)
        .Then([&] { U().Type("a1b2c3"); })
        .Then([&] { ClickControl(dialog, d, kAnyText); })
        .Pause(kSettle)
        .Then([&] { U().Type("a1b2c3"); })
        .WaitFor("typing into the plain edit",
                 [&] { return ItemText(dialog, kAnyText) == "a1b2c3"; })
        .Then([&] {
            // The plain edit was typed into last, so once it shows all six characters the keys for
            // the number edit have been handled too, and its text is final: "123". Setting "-5"
            // then has to replace that text, minus sign included, since the filter applies to
            // typing alone.
            typedDigits = ItemText(dialog, kDigits);
            dialog.SetDlgItemText(kDigits, "-5");
            setByProgram = ItemText(dialog, kDigits);
            dialog.EndDialog(0);
        });

    RunWithScript(dialog, script);
    EXPECT_EQ(typedDigits, "123");
    EXPECT_EQ(setByProgram, "-5");
}

// A drop-down list shows the items the program adds and the one it chooses; the user opens it
// with a click and chooses another with the keyboard. It takes only its field's height.
TEST(FltkDialog, DropDownListChoosesOneOfItsItems) {
    const DialogTemplate d = TestTemplate();
    RecordingDialog dialog(d);
    std::vector<int> chosen;
    std::string shown;
    Script script;
    WaitShown(script, dialog)
        .Then([&] {
            // The slash is there on purpose: FLTK's Fl_Menu_::add reads one as the path of a
            // submenu, while here "a/b" must remain a single item with index 1, leaving "three" at
            // index 2.
            for (const char* item : {"one", "a/b", "three"}) {
                dialog.AddListItem(kList, item);
            }
            // Adding items chooses none of them, so the first reading is -1. The program's choice
            // of item 1 is then read back both as an index and as the field's text.
            chosen.push_back(dialog.GetListSelection(kList));
            dialog.SetListSelection(kList, 1);
            chosen.push_back(dialog.GetListSelection(kList));
            shown = ItemText(dialog, kList);
            // The field's middle: 6 dialog units down, whatever the template's dropped height.
            U().ClickIn(dialog.Xid(), DluToPixelsX(115 + 15), DluToPixelsY(5 + 6));
        })
        .Pause(kSettle)
        .Then([&] {
            // Item 1 is the chosen one when the list opens, so a single Down moves to item 2 and
            // Return takes it. That Return must stay with the list: if it reached the dialog as
            // Enter, it would leave a command, and the last check expects none.
            U().Key("Down");
            U().Key("Return");
        })
        .WaitFor("the choice", [&] { return dialog.GetListSelection(kList) == 2; })
        .Then([&] {
            dialog.SetListSelection(kList, 7); // no such item: none chosen
            chosen.push_back(dialog.GetListSelection(kList));
            dialog.EndDialog(0);
        });

    RunWithScript(dialog, script);
    EXPECT_EQ(chosen, (std::vector<int>{-1, 1, -1}));
    EXPECT_EQ(shown, "a/b");
    EXPECT_TRUE(dialog.commands.empty()) << "choosing is no command";
}

// A drop-down holds what the user types or the item the program (or the user) chose; its list
// offers the items the program adds.
TEST(FltkDialog, DropDownHoldsTypedTextOrAChosenItem) {
    constexpr int kCombo = 401;
    DialogTemplate d = TestTemplate();
    d.controls.push_back({kCombo, ControlKind::DropDown, "", 5, 58, 60, 60,
                          kChildVisible | ws::kTabStop | ws::kGroup | 0x00200042, 0});
    // push_back added the new control at the end, so the label is still at index 8 and its place
    // is free for the drop-down. With the label gone, the kGroup of kList is what closes the radio
    // group of C and D.
    d.controls.erase(d.controls.begin() + 8); // the label "end" lay there
    RecordingDialog dialog(d);
    std::vector<std::string> texts;
    std::vector<int> chosen;
    Script script;
    WaitShown(script, dialog)
        .Then([&] {
            for (const char* item : {"Home", "a/b", "g g"}) {
                dialog.AddListItem(kCombo, item);
            }
            // The text contains the item "Home" but equals no item, so the selection reads -1.
            // Choosing item 1 afterwards overwrites the typed-in text with "a/b".
            dialog.SetDlgItemText(kCombo, "ctrl+Home");
            texts.push_back(ItemText(dialog, kCombo));
            chosen.push_back(dialog.GetListSelection(kCombo));
            dialog.SetListSelection(kCombo, 1);
            texts.push_back(ItemText(dialog, kCombo));
            chosen.push_back(dialog.GetListSelection(kCombo));
            // The field is emptied before the click so that the keys that follow make up the whole
            // text; what was left of "a/b" would otherwise mix with them and the wait for "g g"
            // would never end well.
            dialog.SetDlgItemText(kCombo, "");
            U().ClickIn(dialog.Xid(), DluToPixelsX(5 + 10), DluToPixelsY(58 + 6));
        })
        .Pause(kSettle)
        .Then([&] {
            U().Key("g");
            U().Key("space");
            U().Key("g");
        })
        .WaitFor("the typing", [&] { return ItemText(dialog, kCombo) == "g g"; })
        .Then([&] {
            // Nothing was picked from the list, yet the selection is 2: typed text that equals an
            // item counts as that item.
            chosen.push_back(dialog.GetListSelection(kCombo));
            dialog.EndDialog(0);
        });

    RunWithScript(dialog, script);
    EXPECT_EQ(texts, (std::vector<std::string>{"ctrl+Home", "a/b"}));
    EXPECT_EQ(chosen, (std::vector<int>{-1, 1, 2}));
    EXPECT_TRUE(dialog.commands.empty()) << "typing is no command";
}

TEST(FltkDialog, AutomaticRadioButtonsClearOnlyTheirOwnGroup) {
    const DialogTemplate d = TestTemplate();
    RecordingDialog dialog(d);
    struct Checks {
        bool a, b, c, d;
        // EXPECT_EQ needs the comparison; defaulted, it compares all four marks, so a change in
        // the wrong group fails as well.
        bool operator==(const Checks&) const = default;
    };
    std::vector<Checks> seen;
    // C is checked by the program before the first click, so that the other group has a mark to
    // lose. It must survive the clicks on B and A, and go only when D, in its own group, is
    // clicked: B and C, then A and C twice, then A and D.
    const auto record = [&] {
        seen.push_back({dialog.IsDlgButtonChecked(kRadioA), dialog.IsDlgButtonChecked(kRadioB),
                        dialog.IsDlgButtonChecked(kRadioC), dialog.IsDlgButtonChecked(kRadioD)});
    };
    Script script;
    WaitShown(script, dialog)
        .Then([&] { dialog.CheckDlgButton(kRadioC, true); })
        .Then([&] { ClickControl(dialog, d, kRadioB); })
        .WaitFor("click on B", [&] { return dialog.commands.size() == 1; })
        .Then(record)
        .Then([&] { ClickControl(dialog, d, kRadioA); })
        .WaitFor("click on A", [&] { return dialog.commands.size() == 2; })
        .Then(record)
        .Then([&] { ClickControl(dialog, d, kRadioA); }) // a checked one stays checked
        .WaitFor("second click on A", [&] { return dialog.commands.size() == 3; })
        .Then(record)
        .Then([&] { ClickControl(dialog, d, kRadioD); })
        .WaitFor("click on D", [&] { return dialog.commands.size() == 4; })
        .Then(record)
        .Then([&] { dialog.EndDialog(0); });

    RunWithScript(dialog, script);
    // Four clicks give four commands. Checking C from the program gives none, or the wait for the
    // click on B would have ended too early, while the second click on A gives one although no
    // mark changes.
    EXPECT_EQ(dialog.commands, (std::vector<int>{kRadioB, kRadioA, kRadioA, kRadioD}));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (Checks{false, true, true, false}));
    EXPECT_EQ(seen[1], (Checks{true, false, true, false}));
    EXPECT_EQ(seen[2], (Checks{true, false, true, false}));
    EXPECT_EQ(seen[3], (Checks{true, false, false, true}));
}

struct KeyCase {
    // This becomes part of the test's name, so GoogleTest needs it to be unique in the suite and
    // made of letters, digits or underscores.
    const char* name;
    ControlKind secondButton; // DefPushButton makes "Two" the default button
    int focusControl;         // clicked first; 0 for none
    const char* key;
    int expected;
};

class FltkDialogKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(FltkDialogKeys, EnterGivesTheDefaultButtonAndEscapeCancels) {
    const KeyCase& c = GetParam();
    const DialogTemplate d = TestTemplate(c.secondButton);
    RecordingDialog dialog(d);
    Script script;
    WaitShown(script, dialog)
        .Then([&] {
            // Without a control to focus, nothing is clicked and the wait that follows holds at
            // once with no commands. A click into an edit records no command either, so the key's
            // command comes first in the list.
            if (c.focusControl != 0) {
                ClickControl(dialog, d, c.focusControl);
            }
        })
        .WaitFor("the focusing click",
                 [&] { return dialog.commands.size() == (c.focusControl == kOne ? 1u : 0u); })
        .Pause(kSettle)
        .Then([&] { U().Key(c.key); })
        .WaitFor("the key's command",
                 [&] { return !dialog.commands.empty() && dialog.commands.back() != kOne; })
        .Pause(100) // nothing else follows
        .Then([&] { dialog.EndDialog(0); });

    RunWithScript(dialog, script);
    std::vector<int> expected;
    if (c.focusControl == kOne) {
        expected.push_back(kOne);
    }
    expected.push_back(c.expected);
    EXPECT_EQ(dialog.commands, expected);
}

// The rule behind the rows: Return gives the default button's id, kTwo, even from inside an edit,
// and IDOK when there is no default button, although the template has no control with that id.
// Escape gives IDCANCEL whether or not there is a default button.
INSTANTIATE_TEST_SUITE_P(
    Keys, FltkDialogKeys,
    ::testing::Values(
        KeyCase{"EnterWithoutDefaultButton", ControlKind::PushButton, 0, "Return", IDOK},
        KeyCase{"EnterWithDefaultButton", ControlKind::DefPushButton, 0, "Return", kTwo},
        KeyCase{"EnterInAnEdit", ControlKind::DefPushButton, kAnyText, "Return", kTwo},
        KeyCase{"KeypadEnter", ControlKind::PushButton, 0, "KP_Enter", IDOK},
        KeyCase{"Escape", ControlKind::DefPushButton, 0, "Escape", IDCANCEL},
        KeyCase{"EscapeInAnEdit", ControlKind::PushButton, kDigits, "Escape", IDCANCEL}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(FltkDialogTimers, KeepFiringWhileANestedDialogAndAMessageBoxAreOpen) {
    const DialogTemplate d = TestTemplate();
    RecordingDialog outer(d);
    RecordingDialog inner(d);
    // This lets the IDCANCEL that Escape gives end the inner dialog by itself. Its script never
    // calls EndDialog, so DoModal would not return otherwise.
    inner.endOnOkCancel = true;
    int ticksBeforeInner = 0, ticksAfterInner = 0, ticksAfterBox = 0, innerResult = 0;

    // The inner dialog waits for three ticks of the outer one's timer, then is closed with a
    // real Escape press.
    Script innerScript;
    WaitShown(innerScript, inner)
        .WaitFor("outer ticks under the dialog",
                 [&] { return outer.CountTicks(1) >= ticksBeforeInner + 3; })
        .Then([&] { U().Key("Escape"); });
    // The inner dialog runs inside a step of the outer script, so it has a script of its own, and
    // that script's timeout is checked separately at the end of the test.
    inner.onInit = [&] { innerScript.Start(); };

    // The message box is closed with Enter after three more ticks, once it has the focus: an
    // Enter typed before would reach the outer dialog, and the box would stay.
    int ticksAtBox = 0;
    Script boxScript;
    boxScript.WaitFor("the box shown and focused", [] { return U().FocusedTitle() == "Box"; })
        .WaitFor("outer ticks under the box", [&] { return outer.CountTicks(1) >= ticksAtBox + 3; })
        .Then([&] { U().Key("Return"); });

    Script script;
    WaitShown(script, outer)
        .Then([&] { outer.SetTimer(1, 30); })
        .Then([&] {
            // The count is taken right before DoModal, which blocks this step until Escape has
            // closed the inner dialog. The inner script reads the variable by reference and so
            // waits for three ticks beyond this value.
            ticksBeforeInner = outer.CountTicks(1);
            innerResult = inner.DoModal();
            ticksAfterInner = outer.CountTicks(1);
        })
        .Then([&] {
            ticksAtBox = outer.CountTicks(1);
            // The script has to start before the box opens, because MessageBox returns only after
            // the box is closed. Its first step then waits until the box has the focus.
            boxScript.Start();
            Ui().MessageBox("Line one\nLine two", "Box", MessageBoxIcon::Information);
            ticksAfterBox = outer.CountTicks(1);
        })
        .Then([&] { outer.EndDialog(0); });

    RunWithScript(outer, script);
    EXPECT_FALSE(innerScript.TimedOut()) << innerScript.WaitingFor();
    EXPECT_FALSE(boxScript.TimedOut()) << boxScript.WaitingFor();
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_GE(ticksAfterInner - ticksBeforeInner, 3);
    EXPECT_GE(ticksAfterBox - ticksAtBox, 3);
    // Escape reached the inner dialog once. A timer tick or the outer dialog's doings must leave
    // no trace in its commands.
    EXPECT_EQ(inner.commands, std::vector<int>{IDCANCEL});
}

TEST(FltkDialogTimers, SettingARunningTimerRestartsItAndKillingStopsIt) {
    using Clock = std::chrono::steady_clock;
    const DialogTemplate d = TestTemplate();
    RecordingDialog dialog(d);
    Clock::time_point lastSet{}, firstTick2{};
    // Each of timers 1 and 2 is killed at its first tick, from inside its own handler. A count
    // above 1 at the end would mean that a killed timer went on, or that setting it again had
    // added a second one.
    dialog.onTimer = [&](unsigned id) {
        if (id == 1 && dialog.CountTicks(1) == 1) {
            dialog.KillTimer(1);
        }
        if (id == 2 && dialog.CountTicks(2) == 1) {
            firstTick2 = Clock::now();
            dialog.KillTimer(2);
        }
    };
    Script script;
    WaitShown(script, dialog)
        .Then([&] {
            // A long period replaced by a short one: only the short one counts, once.
            dialog.SetTimer(1, 60000);
            // Timer 1 is set three times in a row: had the settings added up, the two of 40 ms
            // would tick twice within the pause of 200 ms.
            dialog.SetTimer(1, 40);
            dialog.SetTimer(1, 40);
            dialog.SetTimer(2, 300);
        })
        .Pause(200)
        .Then([&] {
            dialog.SetTimer(2, 300); // restarts: the first tick comes 300 ms from here
            lastSet = Clock::now();
        })
        .WaitFor("timer 2", [&] { return dialog.CountTicks(2) == 1; })
        .Pause(300)
        .Then([&] {
            dialog.SetTimer(3, 20); // still running when the window goes
            dialog.EndDialog(0);
        });

    RunWithScript(dialog, script);
    EXPECT_EQ(dialog.CountTicks(1), 1);
    EXPECT_EQ(dialog.CountTicks(2), 1);
    // Had the second SetTimer not restarted timer 2, its tick would have come about 100 ms after
    // lastSet, 200 of its 300 ms being over by then. lastSet is read just after the call, so the
    // measured time may fall slightly short of 300, hence 290.
    EXPECT_GE(firstTick2 - lastSet, std::chrono::milliseconds(290));

    // Timers go with their window.
    const int ticks3 = dialog.CountTicks(3);
    // FLTK runs timeouts from its event loop, so the loop has to turn for this to prove anything;
    // a plain sleep would let no timer fire. 150 ms is room for several periods of the 20 ms timer
    // that was running when the dialog ended.
    const auto until = Clock::now() + std::chrono::milliseconds(150);
    while (Clock::now() < until) {
        Fl::wait(0.05);
    }
    EXPECT_EQ(dialog.CountTicks(3), ticks3);
}

// --- The main window's template: our own caption -------------------------------------------

namespace {
// Unlike the test template's title bar, this caption lies inside the window, so window coordinates
// and heights include it: 21 + 23 = 44 pixels for the whole main window.
constexpr int kCaption = FltkCaptionBar::kHeight;

// Does what the main window's initialisation does to the window before it shows.
void InitLikeTheMainWindow(RecordingDialog& dialog, const Rect& outer) {
    // A Rect holds edges and a Geometry holds a size: {100, 50, 333, 94} is the window the X
    // server reports as 100, 50, 233, 44. Call this from onInit, so that position, style, icons
    // and title are there when the window first shows.
    dialog.MoveWindow(outer);
    dialog.ModifyStyleEx(ws::kExAppWindow, ws::kExToolWindow);
    dialog.SetIcon(AppIcon(), true);
    dialog.SetIcon(AppIcon(), false);
    dialog.SetWindowText("Layercopier 0.2.1");
}

Script& WaitMainShown(Script& script, RecordingDialog& dialog) {
    // Takes the place of WaitShown in the main window's tests. A window that lacks one of the
    // three states does not fail a check of its own but times out here, and the test then reports
    // this text.
    return script.WaitFor("main window shown, focused, above and off the taskbar", [&dialog] {
        const Window w = dialog.Xid();
        return U().Viewable(w) && U().HasFocus(w) &&
               U().HasAtom(w, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE") &&
               U().HasAtom(w, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR") &&
               U().HasAtom(w, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_PAGER");
    });
}
} // namespace

TEST(FltkMainWindow, IsUndecoratedAboveOthersTitledAsItsCaptionWithTheTemplateSize) {
    RecordingDialog dialog(CaptureDialogTemplate());
    Rect initial, moved;
    User::Geometry client{}, frame{}, movedClient{};
    std::string wmName, netWmName, wmNameAfter;
    std::vector<long> icon;
    Script script;
    WaitMainShown(script, dialog)
        .Then([&] {
            // The same window is measured three ways: by the dialog itself, by the X server, and
            // as the frame around it. The frame equals the window only if the window manager added
            // no decoration.
            initial = dialog.GetWindowRect();
            client = U().GeometryOf(dialog.Xid());
            frame = U().GeometryOf(U().FrameOf(dialog.Xid()));
            wmName = U().TextProperty(dialog.Xid(), "WM_NAME", XA_STRING);
            netWmName = U().TextProperty(dialog.Xid(), "_NET_WM_NAME",
                                         XInternAtom(U().display(), "UTF8_STRING", False));
            icon = U().LongProperty(dialog.Xid(), "_NET_WM_ICON", XA_CARDINAL);
            // In FLTK labels "@" starts a symbol and "&" marks a shortcut. A file name may hold
            // both, and the window's title must carry them unchanged.
            dialog.SetWindowText("saved: /tmp/a@b&c0001.jpg");
        })
        .WaitFor("new title",
                 [&] {
                     wmNameAfter = U().TextProperty(dialog.Xid(), "WM_NAME", XA_STRING);
                     return wmNameAfter == "saved: /tmp/a@b&c0001.jpg";
                 })
        .Then([&] {
            // The edges make a window of 233 x 21 pixels, the height of the caption alone, so the
            // window must be able to shrink below its template's size.
            dialog.MoveWindow({300, 10, 533, 31});
        }) // collapsed: the caption only
        .WaitFor("collapsed on screen",
                 [&] {
                     movedClient = U().GeometryOf(dialog.Xid());
                     return movedClient == User::Geometry{300, 10, 233, 21};
                 })
        .Then([&] {
            moved = dialog.GetWindowRect();
            dialog.EndDialog(0);
        });

    dialog.onInit = [&] {
        InitLikeTheMainWindow(dialog, {100, 50, 100 + 233, 50 + kCaption + 23});
        script.Start();
    };
    dialog.DoModal();
    EXPECT_FALSE(script.TimedOut()) << script.WaitingFor();

    // 155 x 14 dialog units under a 21-pixel caption.
    EXPECT_EQ(initial, (Rect{100, 50, 333, 94}));
    EXPECT_EQ(client, (User::Geometry{100, 50, 233, 44}));
    EXPECT_EQ(frame, client) << "the window manager added a frame";
    EXPECT_EQ(wmName, "Layercopier 0.2.1");
    EXPECT_EQ(netWmName, "Layercopier 0.2.1");
    // _NET_WM_ICON holds a width, a height and then one value per pixel, so a 32 x 32 icon takes 2
    // + 1024 values. More sizes may follow it, hence "at least". This has to be an ASSERT, since
    // the next lines index into the vector.
    ASSERT_GE(icon.size(), 2u + 32 * 32);
    EXPECT_EQ(icon[0], 32);
    EXPECT_EQ(icon[1], 32);
    EXPECT_EQ(moved, (Rect{300, 10, 533, 31}));
}

TEST(FltkMainWindow, CaptionDoubleClickIsACommandAndDraggingMovesTheWindow) {
    RecordingDialog dialog(CaptureDialogTemplate());
    User::Geometry afterDrag{};
    Rect rectAfterDrag;
    Script script;
    WaitMainShown(script, dialog)
        .WaitFor("the window in place",
                 [&] {
                     // The drag is checked against absolute positions, so the window must have
                     // reached its starting place before the first click.
                     return U().GeometryOf(dialog.Xid()) == User::Geometry{200, 100, 233, 44};
                 })
        .Then([&] { U().ClickIn(dialog.Xid(), 60, 10); })
        .Pause(60) // as quick as a hand
        .Then([&] { U().ClickIn(dialog.Xid(), 60, 10); })
        .WaitFor("the double-click",
                 [&] {
                     return std::count(dialog.sysCommands.begin(), dialog.sysCommands.end(),
                                       SC_CAPTION_DOUBLECLICK) == 1;
                 })
        .Then([&] {
            // Elsewhere on the caption: FLTK counts presses on one spot within a second as
            // further clicks of the double-click.
            const auto [x, y] = U().ToRoot(dialog.Xid(), 100, 10);
            // The button goes down at (100, 10) in the window and moves by 40 and 30 pixels in two
            // steps, so the window at 200, 100 must end at 240, 130 with its size unchanged.
            U().MoveTo(x, y);
            U().Button(true);
            U().MoveTo(x + 20, y + 15);
            U().MoveTo(x + 40, y + 30);
        })
        .Pause(100)
        .Then([&] { U().Button(false); })
        .WaitFor("the moved window",
                 [&] {
                     afterDrag = U().GeometryOf(dialog.Xid());
                     return afterDrag.x == 240 && afterDrag.y == 130;
                 })
        .Then([&] {
            rectAfterDrag = dialog.GetWindowRect();
            dialog.EndDialog(0);
        });

    dialog.onInit = [&] {
        InitLikeTheMainWindow(dialog, {200, 100, 433, 144});
        script.Start();
    };
    dialog.DoModal();
    EXPECT_FALSE(script.TimedOut())
        << script.WaitingFor() << " " << ::testing::PrintToString(dialog.sysCommands);
    EXPECT_EQ(afterDrag, (User::Geometry{240, 130, 233, 44}));
    EXPECT_EQ(rectAfterDrag, (Rect{240, 130, 473, 174}));
    // The press that started the drag asked first.
    EXPECT_NE(std::find(dialog.sysCommands.begin(), dialog.sysCommands.end(), SC_MOVE),
              dialog.sysCommands.end());
}

TEST(FltkMainWindow, CloseBoxAndWindowManagerCloseRequestGoTheCancelWay) {
    RecordingDialog dialog(CaptureDialogTemplate());
    // The first IDCANCEL must not end the dialog, since the close request and Enter are still to
    // come; the script ends it itself.
    dialog.endOnOkCancel = false;
    Script script;
    WaitMainShown(script, dialog)
        .Then([&] {
            // The close box is at the right end of the 233-pixel caption, so the click goes half
            // its width plus 2 pixels in from the edge, at half the caption's height.
            const int boxX = 233 - FltkCaptionBar::kCloseBoxW / 2 - 2;
            U().ClickIn(dialog.Xid(), boxX, kCaption / 2);
        })
        .WaitFor("the close box", [&] { return dialog.commands.size() == 1; })
        .Then([&] { U().RequestClose(dialog.Xid()); })
        .WaitFor("the close request", [&] { return dialog.commands.size() == 2; })
        .Then([&] { U().Key("Return"); }) // the hidden default button takes Enter
        .WaitFor("Enter", [&] { return dialog.commands.size() == 3; })
        .Then([&] { dialog.EndDialog(0); });

    dialog.onInit = [&] {
        InitLikeTheMainWindow(dialog, {10, 10, 243, 54});
        script.Start();
    };
    dialog.DoModal();
    EXPECT_FALSE(script.TimedOut()) << script.WaitingFor();
    // Both ways of closing pass through SC_CLOSE and come out as IDCANCEL. Enter adds the third
    // command, the hidden default button's, without a system command.
    EXPECT_EQ(dialog.sysCommands, (std::vector<unsigned>{SC_CLOSE, SC_CLOSE}));
    EXPECT_EQ(dialog.commands, (std::vector<int>{IDCANCEL, IDCANCEL, 1009}));
}

// --- The configuration dialog's template: the window manager's frame ------------------------

TEST(FltkConfigWindow, OpensCentredOnThePointerFramedWithoutCloseBoxAndAbove) {
    RecordingDialog dialog(ThisBuildsConfigTemplate());
    User::Geometry client{}, frame{};
    std::vector<long> motifHints;
    Script script;
    WaitShown(script, dialog)
        .WaitFor("above",
                 [&] { return U().HasAtom(dialog.Xid(), "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"); })
        .Then([&] {
            client = U().GeometryOf(dialog.Xid());
            frame = U().GeometryOf(U().FrameOf(dialog.Xid()));
            // The type is left open because this property's type is customarily an atom of its
            // own, not one of Xlib's predefined types.
            motifHints = U().LongProperty(dialog.Xid(), "_MOTIF_WM_HINTS", AnyPropertyType);
        })
        .Then([&] { U().Key("Return"); }) // no default button: OK
        .WaitFor("Enter", [&] { return !dialog.commands.empty(); })
        .Then([&] { dialog.EndDialog(0); });

    // The dialog centres itself on the pointer when it opens, so the pointer must be in place
    // before DoModal runs. The checks allow one pixel because the odd sizes are halved in whole
    // pixels.
    U().MoveTo(640, 500);
    RunWithScript(dialog, script);
    // 259 x 157 dialog units: the original 213 x 100, the column of Pick and Show, and the
    // group Run below; 191 high with the group Document, in a build that makes documents.
    EXPECT_EQ(client.w, 389);
    EXPECT_EQ(client.h, PdfAvailable() ? 310 : 255);
    EXPECT_NEAR(client.x + client.w / 2, 640, 1);
    EXPECT_NEAR(client.y + client.h / 2, 500, 1);
    EXPECT_GT(frame.h, client.h) << "expected a title bar from the window manager";
    // Only moving is offered: no close box where the window manager lets a client say so
    // (openbox keeps its close button whatever the hints).
    ASSERT_GE(motifHints.size(), 2u);
    // The property begins with a flags word and then the allowed functions, and the second counts
    // only if bit 0 of the first is set. A value of exactly 4 leaves out resizing and closing.
    EXPECT_EQ(motifHints[0] & 1, 1) << "functions flag";
    EXPECT_EQ(motifHints[1], 4) << "move only";
    EXPECT_EQ(dialog.commands, std::vector<int>{IDOK});
}

// --- Quitting ------------------------------------------------------------------------------

class FltkQuit : public ::testing::TestWithParam<int> {};

TEST_P(FltkQuit, SignalClosesTheOpenMessageBoxAndCancelsTheDialog) {
    // The handlers must be in place before a signal is raised: the default action of SIGINT and
    // SIGTERM would end the whole test program. The object comes before the dialog so that it
    // outlives it.
    const FltkQuitSignals quit;
    ASSERT_TRUE(quit.Installed());
    const DialogTemplate d = TestTemplate();
    RecordingDialog dialog(d);
    dialog.endOnOkCancel = true;
    bool boxReturned = false;
    Script boxScript;
    const int signal = GetParam();
    // The pause gives the box time to open, and the signal is then raised from within the box's
    // own loop, while the outer script is still held in MessageBox.
    boxScript.Pause(300).Then([signal] { std::raise(signal); });
    Script script;
    // No step calls EndDialog. The one signal has to close the box, so that this step can finish,
    // and then cancel the dialog, whose endOnOkCancel turns IDCANCEL into the result. If either
    // part failed, DoModal would not come back with it.
    WaitShown(script, dialog).Then([&] {
        boxScript.Start();
        Ui().MessageBox("Waiting for a signal", "Box", MessageBoxIcon::Error);
        boxReturned = true;
    });

    const int result = RunWithScript(dialog, script);
    EXPECT_TRUE(boxReturned);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(dialog.commands, std::vector<int>{IDCANCEL});
}

INSTANTIATE_TEST_SUITE_P(Signals, FltkQuit, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });
