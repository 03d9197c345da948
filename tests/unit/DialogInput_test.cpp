// The dialog rules that the FLTK and sim backends share (Windows' dialog manager applies them
// itself): Enter, Escape, automatic radio groups, digits-only edits, caption double-click and
// close.
#include "ui/DialogInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/sim/SimDialogPeer.h"
#include "ui/sim/SimPlatform.h"

namespace {

// These ids differ from IDOK (1) and IDCANCEL (2), so an entry in the recorded commands shows
// which control or key it came from.
constexpr int kFirstA = 10, kFirstB = 11, kSecondA = 20, kSecondB = 21, kNumber = 30, kText = 31;
constexpr int kGo = 40;

// Adds the visible style to whatever is passed, so callers name only what sets a control apart.
DialogControl Control(int id, ControlKind kind, std::uint32_t style = 0) {
    DialogControl control;
    control.id = id;
    control.kind = kind;
    control.style = ws::kVisible | style;
    return control;
}

// Two radio groups, each started by WS_GROUP, then edits and buttons.
DialogTemplate TwoGroups(ControlKind goKind) {
    DialogTemplate t;
    t.caption = "rules";
    t.cx = 100;
    t.cy = 60;
    // The order matters: a group runs from one kGroup control up to the next, so kFirstA and
    // kFirstB form one, kSecondA and kSecondB another, and kGroup on kNumber ends the second.
    t.controls = {Control(kFirstA, ControlKind::AutoRadio, ws::kGroup),
                  Control(kFirstB, ControlKind::AutoRadio),
                  Control(kSecondA, ControlKind::AutoRadio, ws::kGroup),
                  Control(kSecondB, ControlKind::AutoRadio),
                  Control(kNumber, ControlKind::Edit, ws::kGroup | ws::kEsNumber),
                  Control(kText, ControlKind::Edit),
                  Control(kGo, goKind)};
    return t;
}

// Notes commands without handing them to CDialog, so IDOK and IDCANCEL are only recorded here and
// one script can send several inputs in a row.
class RecordingDialog : public CDialog {
public:
    explicit RecordingDialog(const DialogTemplate& t) : CDialog(t) {}
    void OnCommand(int id) override { commands.push_back(id); }
    void OnSysCommand(unsigned command, long param) override {
        sysCommands.push_back(command);
        params.push_back(param);
        // Still handed on once noted, so that the default action follows: a close request then
        // shows up as IDCANCEL in commands.
        CDialog::OnSysCommand(command, param);
    }
    std::vector<int> commands;
    std::vector<unsigned> sysCommands;
    std::vector<long> params;
};

class DialogInputTest : public ::testing::Test {
protected:
    void SetUp() override { SetSimPlatform(&sim); }
    void TearDown() override {
        // The script captures the test's locals by reference, and those are gone by now. The
        // platform pointer is cleared while sim still exists, since sim dies with the fixture.
        sim.SetModalScript(nullptr);
        SetSimPlatform(nullptr);
    }
    // Runs the dialog until the script returns, the script acting on the open dialog.
    void Run(RecordingDialog& dialog, const std::function<void(SimDialogPeer&)>& script) {
        // Must be set before DoModal, which runs it. What the dialog recorded can be checked once
        // Run returns.
        sim.SetModalScript(script);
        dialog.DoModal();
    }

    SimPlatform sim;
};

TEST_F(DialogInputTest, EnterGoesToTheDefaultButtonElseOkAndEscapeIsCancel) {
    const DialogTemplate withDefault = TwoGroups(ControlKind::DefPushButton);
    const DialogTemplate without = TwoGroups(ControlKind::PushButton);
    RecordingDialog a(withDefault), b(without);
    for (RecordingDialog* dialog : {&a, &b}) {
        Run(*dialog, [&](SimDialogPeer&) {
            dialog_input::PressEnter(*dialog);
            dialog_input::PressEscape(*dialog);
        });
    }
    // Both keys went to each dialog in turn, so the vectors show order as well: Enter gives kGo
    // where it is the default button and IDOK where no button is, then Escape gives IDCANCEL.
    EXPECT_EQ(a.commands, (std::vector<int>{kGo, IDCANCEL}));
    EXPECT_EQ(b.commands, (std::vector<int>{IDOK, IDCANCEL}));
}

TEST_F(DialogInputTest, ARadioButtonIsCheckedAndOnlyItsOwnGroupCleared) {
    const DialogTemplate t = TwoGroups(ControlKind::PushButton);
    RecordingDialog dialog(t);
    Run(dialog, [&](SimDialogPeer& peer) {
        // The second group is chosen first, so that the two later clicks in the first group would
        // expose any clearing that runs past its own group.
        dialog_input::ClickButton(dialog, kSecondB);
        dialog_input::ClickButton(dialog, kFirstA);
        dialog_input::ClickButton(dialog, kFirstB);
        EXPECT_FALSE(peer.GetCheck(kFirstA));
        EXPECT_TRUE(peer.GetCheck(kFirstB));
        EXPECT_FALSE(peer.GetCheck(kSecondA));
        EXPECT_TRUE(peer.GetCheck(kSecondB));   // the other group keeps its choice
        dialog_input::ClickButton(dialog, kGo); // a push button checks nothing
        EXPECT_FALSE(peer.GetCheck(kGo));
    });
    // A radio button sends its command just as a push button does, once for each click and in
    // click order.
    EXPECT_EQ(dialog.commands, (std::vector<int>{kSecondB, kFirstA, kFirstB, kGo}));
}

TEST(DialogInput, ADigitsOnlyEditRefusesPrintableNonDigits) {
    // Typed text is judged as a whole, so "1a" is refused although it starts with a digit. Bytes
    // from 0x80 up are negative where char is signed, and must not pass as control characters
    // below the space.
    const DialogControl number = Control(kNumber, ControlKind::Edit, ws::kEsNumber);
    const DialogControl text = Control(kText, ControlKind::Edit);
    const struct {
        const char* typed;
        bool taken;
    } cases[] = {
        {"7", true},    {"0123456789", true}, {"", true},          {"\b", true}, // Backspace
        {"\x7F", true}, {"a", false},         {"-", false},        {" ", false},
        {"1a", false},  {"+", false},         {"\xC3\xA9", false}, // UTF-8 e acute
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dialog_input::AcceptsTyping(number, c.typed), c.taken) << '"' << c.typed << '"';
        EXPECT_TRUE(dialog_input::AcceptsTyping(text, c.typed)) << '"' << c.typed << '"';
    }
}

TEST_F(DialogInputTest, CaptionDoubleClickAndCloseAreSystemCommandsAndCloseDefaultsToCancel) {
    const DialogTemplate t = TwoGroups(ControlKind::PushButton);
    RecordingDialog dialog(t);
    Run(dialog, [&](SimDialogPeer&) {
        dialog_input::DoubleClickCaption(dialog, 0x00070012);
        dialog_input::RequestClose(dialog, 0x00040003);
    });
    // The number is spelled out, so this fails if the command that is sent changes, even if the
    // constant changes with it.
    EXPECT_EQ(dialog.sysCommands, (std::vector<unsigned>{0xF032u, SC_CLOSE}));
    EXPECT_EQ(dialog.params, (std::vector<long>{0x00070012, 0x00040003}));
    // Only the close command has a default here: it cancels, as Escape does.
    EXPECT_EQ(dialog.commands, (std::vector<int>{IDCANCEL}));
    RecordingDialog other(t);
    // Windows keeps the low four bits of a system command for itself, so SC_CLOSE with 3 added
    // must still count as close. The other two return false and send nothing, which leaves a
    // single IDCANCEL.
    for (const unsigned command : {SC_CLOSE | 3u, SC_MOVE, SC_CAPTION_DOUBLECLICK}) {
        EXPECT_EQ(dialog_input::DefaultSysCommand(other, command),
                  command != SC_MOVE && command != SC_CAPTION_DOUBLECLICK)
            << std::hex << command;
    }
    EXPECT_EQ(other.commands, (std::vector<int>{IDCANCEL}));
}

} // namespace
