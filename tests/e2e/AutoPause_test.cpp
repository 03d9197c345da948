// Auto pause in the real program, against a target that titles each layer at once and draws it
// 150 ms later: with auto pause every frame shows its own layer; a fixed pause of 50 ms, in the
// same test, saves frames of the layer before.
#include "RunFixture.h"

namespace e2e {
namespace {

constexpr int kLayers = 5;

class AutoPauseRunTest : public RunTest {
protected:
    std::string FramePath(int n) const {
        return FrameNames(session.Folder() / "frames/layer", n, n, ".bmp")[0];
    }

    // How many of the run's frames show a layer other than their own.
    int StaleFrames() const {
        int stale = 0;
        for (int layer = 0; layer < kLayers; ++layer) {
            if (!FrameShowsLayer(FramePath(layer + 1), layer, kTargetW, kTargetH)) {
                ++stale;
            }
        }
        return stale;
    }
};

TEST_F(AutoPauseRunTest, WaitsForEachLayerToBeDrawnWhereAFixedPauseDoesNot) {
    ASSERT_NO_FATAL_FAILURE(
        StartTarget({"--layers", std::to_string(kLayers), "--draw-delay", "150"}));
    AppSettings settings = GrabClientArea(AppSettings{});
    settings.imgType = 1; // BMP: the pixels exactly as grabbed
    settings.imgBase = MakeFramesDir() + "/layer";
    settings.pause = 2000; // the longest wait
    settings.autoPause = 1;
    ASSERT_NO_FATAL_FAILURE(Launch(settings));

    StartRun();
    ASSERT_TRUE(WaitRunEnd()) << "caption " << session.Caption();
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), FrameNames("layer", 1, kLayers, ".bmp"));
    EXPECT_EQ(StaleFrames(), 0) << "auto pause grabbed a layer before it was drawn";

    // The same run with auto pause off and a fixed pause shorter than the drawing.
    const XWindow dialog = OpenConfig();
    ASSERT_NE(dialog, 0u) << "no configuration dialog";
    ClickControl(dialog, IDC_AUTOPAUSE);
    ASSERT_NO_FATAL_FAILURE(TypeInto(dialog, IDC_PAUSE, "2000", "50"));
    ASSERT_NO_FATAL_FAILURE(ConfirmConfig(dialog));
    StartRun();
    ASSERT_TRUE(WaitRunEnd()) << "caption " << session.Caption();
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), FrameNames("layer", 1, kLayers, ".bmp"));
    EXPECT_GT(StaleFrames(), 0) << "a fixed 50 ms pause grabs before the drawing";
}

} // namespace
} // namespace e2e
