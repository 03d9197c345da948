// Auto pause in layercopier.exe under Wine, against the Win32 sample target titling each layer
// at once and painting it 150 ms later: with auto pause every frame shows its own layer; a fixed
// pause of 50 ms, in the same test, saves frames of the layer before.
#include "WineRun.h"

namespace wine_e2e {
namespace {

constexpr int kLayers = 5;

class AutoPauseRunTest : public WineRunTest {
protected:
    // A whole run with these settings; how many of its frames show a layer other than their own.
    int StaleFramesOfRun(AppSettings settings) {
        settings.imgType = 1; // BMP: the pixels exactly as grabbed
        EXPECT_NO_FATAL_FAILURE(Launch(GrabClientArea(settings)));
        EXPECT_NO_FATAL_FAILURE(StartRun());
        EXPECT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
        const auto names = e2e::FrameNames("layer", 1, kLayers, ".bmp");
        EXPECT_EQ(e2e::EntriesOf(FramesDir()), names);
        int stale = 0;
        for (int layer = 0; layer < kLayers; ++layer) {
            if (!e2e::FrameShowsTargetLayer(FramesDir() + "/" + names[layer], layer, 0, 0, kTargetW,
                                            kTargetH)) {
                ++stale;
            }
        }
        ClickCloseBox();
        EXPECT_TRUE(session.WaitExit(kSlowWine)) << "the program did not end";
        return stale;
    }
};

TEST_F(AutoPauseRunTest, WaitsForEachLayerToBePaintedWhereAFixedPauseDoesNot) {
    ASSERT_NO_FATAL_FAILURE(
        StartTarget({"--layers", std::to_string(kLayers), "--draw-delay", "150"}));
    AppSettings automatic;
    automatic.pause = 2000; // the longest wait
    automatic.autoPause = 1;
    EXPECT_EQ(StaleFramesOfRun(automatic), 0) << "auto pause grabbed a layer before it was painted";

    AppSettings fixed;
    fixed.pause = 50;
    EXPECT_GT(StaleFramesOfRun(fixed), 0) << "a fixed 50 ms pause grabs before the painting";
}

} // namespace
} // namespace wine_e2e
