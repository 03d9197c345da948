// layercopier.exe on a display scaled to 150 % (LogPixels 144, in a Wine prefix of its own):
// a whole run saves frames of exactly W x H physical pixels that show the target's pixels where
// they are on the screen, and the main window collapses to its caption as the system draws it
// at that scale.
#include "WineRun.h"

namespace wine_e2e {
namespace {

inline const wine::Prefix& ScaledPrefix() {
    static const wine::Prefix prefix(std::string(LC_BUILD_DIR) + "/wineprefix-dpi144",
                                     LC_SOURCE_DIR, 144);
    return prefix;
}

class ScaledDisplayTest : public WineRunTest {
protected:
    ScaledDisplayTest() : WineRunTest(ScaledPrefix()) {}
};

TEST_F(ScaledDisplayTest, FramesAreWByHPhysicalPixelsOfTheTarget) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3"}));
    // Without a window manager the target's X window is its outer rectangle, in the screen's
    // own pixels: the layout must be in the same pixels.
    const auto outer = session.User().GeometryOf(target->Window());
    ASSERT_TRUE(outer);
    ASSERT_EQ(targetLayout.window.x, outer->x);
    ASSERT_EQ(targetLayout.window.w, outer->w);

    AppSettings settings;
    settings.imgType = 1; // BMP: the pixels exactly as grabbed
    settings.pause = 300;
    ASSERT_NO_FATAL_FAILURE(Launch(GrabClientArea(settings)));
    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    ASSERT_EQ(e2e::EntriesOf(FramesDir()), e2e::FrameNames("layer", 1, 3, ".bmp"));
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(e2e::FrameShowsTargetLayer(
            e2e::FrameNames(FramesDir() + "/layer", layer + 1, layer + 1, ".bmp")[0], layer, 0, 0,
            kTargetW, kTargetH));
    }
}

// Collapsed, the window keeps its whole caption and frame, as tall as Win32 drew them around
// the client area; expanded again, it is as tall as it opened, the buttons' row whole.
TEST_F(ScaledDisplayTest, CollapseKeepsTheWholeCaptionAndExpandTheWholeRowOfButtons) {
    AppSettings settings;
    settings.imgBase = wine::WindowsPath(session.Folder() / "frames");
    ASSERT_NO_FATAL_FAILURE(Launch(settings));
    const wine::Rect opened = mainLayout.window;
    const int captionAndFrame = opened.h - mainLayout.client.h;
    ASSERT_GT(mainLayout.client.h, 0);
    ASSERT_EQ(session.MainGeometry().h, opened.h);
    const auto height = [this] { return session.MainGeometry().h; };
    const int captionY = (opened.y + mainLayout.client.y) / 2;

    session.User().DoubleClickAt(opened.x + opened.w / 3, captionY);
    EXPECT_TRUE(session.WaitFor([&] { return height() != opened.h; }, kSlowWine));
    EXPECT_EQ(height(), captionAndFrame);

    session.User().DoubleClickAt(opened.x + opened.w / 3, captionY);
    EXPECT_TRUE(session.WaitFor([&] { return height() == opened.h; }, kSlowWine)) << height();
    ASSERT_NO_FATAL_FAILURE(ReadMainLayout());
    EXPECT_EQ(mainLayout.client.h, opened.h - captionAndFrame);
    const wine::Rect start = mainLayout.controls.at(IDC_START).rect;
    EXPECT_LE(start.y + start.h, mainLayout.client.y + mainLayout.client.h);
}

} // namespace
} // namespace wine_e2e
