// Runs of the real program over targets that need a chord or a sequence: the first layer by
// ctrl+Home (Home alone only scrolls), the next one by "g g". Each chord arrives with its
// modifiers, and the frames are the target's layers, each once.
#include <filesystem>

#include "RunFixture.h"

namespace e2e {
namespace {

class KeysRunTest : public RunTest {
protected:
    // The chords the target received, as its log names them: "ctrl+Home", "g".
    std::vector<std::string> ChordsReceived() const { return target->LinesAfter("chord "); }

    void RunOver(std::vector<std::string> targetArgs, const std::string& laterLines) {
        ASSERT_NO_FATAL_FAILURE(StartTarget(std::move(targetArgs)));
        AppSettings settings = GrabClientArea(AppSettings{});
        settings.imgType = 1;
        settings.pause = 200;
        settings.imgBase = MakeFramesDir() + "/layer";
        settings.laterLines = laterLines;
        ASSERT_NO_FATAL_FAILURE(Launch(settings));
        StartRun();
        ASSERT_TRUE(WaitRunEnd()) << "caption " << session.Caption();
    }

    std::string FramePath(int n) const {
        return FrameNames(session.Folder() / "frames/layer", n, n, ".bmp")[0];
    }
};

// The target starts on its second layer; only ctrl+Home goes to the first. Its next key is a
// sequence.
TEST_F(KeysRunTest, AChordReachesTheFirstLayerAndASequenceSteps) {
    ASSERT_NO_FATAL_FAILURE(RunOver(
        {"--layers", "3", "--first-key", "ctrl+Home", "--next-key", "g g", "--start-layer", "2"},
        "m_sFirstKey=ctrl+Home\nm_sNextKey=g g\n"));
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), FrameNames("layer", 1, 3, ".bmp"));
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(FrameShowsLayer(FramePath(layer + 1), layer, kTargetW, kTargetH));
    }
    session.WaitFor([&] { return ChordsReceived().size() >= 7; }, 3s);
    EXPECT_EQ(ChordsReceived(),
              (std::vector<std::string>{"ctrl+Home", "g", "g", "g", "g", "g", "g"}));
}

} // namespace
} // namespace e2e
