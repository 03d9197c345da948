// The Windows build over targets that need a chord or a sequence, under Wine: a chord goes in
// as input while the target is in front and arrives with its modifiers; a sequence arrives
// chord by chord; a chord for a target that is no longer in front ends the run and says why.
#include "WineRun.h"

namespace wine_e2e {
namespace {

class WineKeysTest : public WineRunTest {
protected:
    // The chords the target received, as its log names them: "ctrl+Home", "G".
    std::vector<std::string> ChordsReceived() const { return target->LinesAfter("chord "); }

    void LaunchOver(std::vector<std::string> targetArgs, const std::string& laterLines,
                    int pause = 300) {
        ASSERT_NO_FATAL_FAILURE(StartTarget(std::move(targetArgs)));
        AppSettings settings = GrabClientArea(AppSettings{});
        settings.imgType = 1;
        settings.pause = pause;
        settings.laterLines = laterLines;
        ASSERT_NO_FATAL_FAILURE(Launch(settings));
    }

    std::string FramePath(int n) const {
        return e2e::FrameNames(FramesDir() + "/layer", n, n, ".bmp")[0];
    }
};

// The target starts on its second layer; only ctrl+Home goes to the first, and "g g" steps.
TEST_F(WineKeysTest, AChordReachesTheFirstLayerAndASequenceSteps) {
    ASSERT_NO_FATAL_FAILURE(LaunchOver(
        {"--layers", "3", "--first-key", "ctrl+Home", "--next-key", "g g", "--start-layer", "2"},
        "m_sFirstKey=ctrl+Home\nm_sNextKey=g g\n"));
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_TRUE(WaitRunEnd()) << "caption " << session.Caption();
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_EQ(e2e::EntriesOf(FramesDir()), e2e::FrameNames("layer", 1, 3, ".bmp"));
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(
            e2e::FrameShowsTargetLayer(FramePath(layer + 1), layer, 0, 0, kTargetW, kTargetH));
    }
    session.WaitFor([&] { return ChordsReceived().size() >= 7; }, 3s);
    // The Win32 target names a key by its virtual key: the g key is G, without Shift.
    EXPECT_EQ(ChordsReceived(),
              (std::vector<std::string>{"ctrl+Home", "G", "G", "G", "G", "G", "G"}));
}

// The user holds Shift (on the X server, as a hand would) through the run: each chord is typed
// without it and matches the target's, so all three layers are saved. With the held Shift added,
// ctrl+Next would arrive as ctrl+shift+Next and the run would end at the first frame.
TEST_F(WineKeysTest, AChordArrivesWithoutTheShiftTheUserHolds) {
    // Shift goes down in the pause after Home, before the first chord.
    ASSERT_NO_FATAL_FAILURE(
        LaunchOver({"--layers", "3", "--next-key", "ctrl+Next"}, "m_sNextKey=ctrl+Next\n", 3000));
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_TRUE(target->WaitForLine("press Home posted", 1, kSlowWine));
    session.User().HoldKey("Shift_L", true);
    const bool seen = target->WaitForLine("press 0x10 real", 1, kSlowWine);
    ASSERT_TRUE(WaitRunEnd()) << "caption " << session.Caption();
    session.User().HoldKey("Shift_L", false);
    ASSERT_TRUE(seen) << "the target never saw the held Shift";
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_EQ(e2e::EntriesOf(FramesDir()), e2e::FrameNames("layer", 1, 3, ".bmp"));
    // The last chord is the one whose title did not change.
    EXPECT_EQ(ChordsReceived(),
              (std::vector<std::string>{"Home", "ctrl+Next", "ctrl+Next", "ctrl+Next"}));
}

// Another window comes in front during the run: the next chord cannot reach the target, so the
// run ends there with the chord named, and the message box says that the target must stay in
// front. The frames before are kept. The click comes in the pause after a chord has arrived:
// input that is on its way while the front window changes may reach neither window, and the
// run would end as if the target had no more layers.
TEST_F(WineKeysTest, AChordForATargetNoLongerInFrontEndsTheRunAndSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(LaunchOver({"--layers", "100", "--next-key", "shift+space"},
                                       "m_sNextKey=shift+space\n", 3000));
    // A second window to put in front, beside the target.
    std::unique_ptr<SampleTargetProcess> other =
        session.StartTarget({"--pos", "500,300", "--size", "100x100", "--title", "other"});
    ASSERT_NE(other, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartRun());
    // Home, then the chord that shows the second layer, then the one after frame 2.
    ASSERT_TRUE(session.WaitFor([&] { return ChordsReceived().size() >= 3; }, kSlowWine));
    session.User().ClickAt(550, 350);
    ASSERT_TRUE(WaitRunEnd()) << "caption " << session.Caption();
    EXPECT_EQ(session.Caption(), "key failed: shift+space")
        << e2e::EntriesOf(FramesDir()).size() << " frames; the target got "
        << ChordsReceived().size() << " chords, the other window "
        << other->LinesAfter("chord ").size();
    const XWindow box = WaitMessageBox();
    ASSERT_NE(box, 0u) << "no message box";
    EXPECT_TRUE(std::filesystem::exists(FramePath(1)));
    EXPECT_TRUE(std::filesystem::exists(FramePath(2)));
    EXPECT_FALSE(std::filesystem::exists(FramePath(100)));
}

} // namespace
} // namespace wine_e2e
