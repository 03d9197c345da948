// A run over a covered target: a popup that appears without taking the focus (as notifications,
// tooltips and menus do) and the program's own strip, whose caption changes at every frame,
// both lie over the rectangle. The frames show the target alone, and the picture rule, which
// compares whole grabs, ends the run at the last layer.
#include "RunFixture.h"

// After GoogleTest: Xlib's macros clash with its names.
#include <X11/Xlib.h>

namespace e2e {
namespace {

using CoveredTargetTest = RunTest;

TEST_F(CoveredTargetTest, FramesShowOnlyTheTargetAndThePictureRuleEndsTheRun) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3", "--static-title"}));
    AppSettings settings = GrabClientArea(AppSettings{});
    settings.imgType = 1; // BMP: the pixels exactly as grabbed
    settings.pause = 300;
    settings.imgBase = MakeFramesDir() + "/layer";
    settings.laterLines = "m_nStopRule=1\n";
    // The strip over the lower left part of the rectangle, away from the click onto the target.
    settings.dlgX = targetClient.x + 10;
    settings.dlgY = targetClient.y + kTargetH - 40;
    ASSERT_NO_FATAL_FAILURE(Launch(settings));
    const DesktopUser::Geometry strip = session.MainGeometry();
    ASSERT_LT(strip.y, targetClient.y + kTargetH) << "the strip is not over the rectangle";
    ASSERT_LT(strip.x, targetClient.x + kTargetW);

    // An override-redirect popup over the upper right part.
    Display* display = session.User().XDisplay();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    const Window popup =
        XCreateWindow(display, DefaultRootWindow(display), targetClient.x + kTargetW - 100,
                      targetClient.y + 10, 90, 60, 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, popup);
    XSync(display, False);

    StartRun();
    EXPECT_TRUE(WaitRunEnd()) << "the run did not end; caption " << session.Caption();
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), FrameNames("layer", 1, 3, ".bmp"));
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(FrameShowsLayer(
            FrameNames(session.Folder() / "frames/layer", layer + 1, layer + 1, ".bmp")[0], layer,
            kTargetW, kTargetH));
    }
    XDestroyWindow(display, popup);
    XSync(display, False);
}

} // namespace
} // namespace e2e
