// Pick in the real configuration dialog, driven through XTEST under openbox: a drag over the
// sample target fills X, Y, W and H from the target's outer frame, and a run then grabs exactly
// the dragged pixels; the keyboard picks to the pixel; a cancelled pick changes nothing; and no
// grab of the pointer or the keyboard outlives a pick.
#include <functional>

#include "RunFixture.h"

namespace e2e {
namespace {

class PickTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "2"}));
        AppSettings settings;
        settings.imgType = 1; // BMP: the pixels exactly as grabbed
        settings.pause = 200;
        settings.imgBase = MakeFramesDir() + "/layer";
        ASSERT_NO_FATAL_FAILURE(Launch(settings));
        const auto extents = session.User().FrameExtentsOf(target->Window());
        ASSERT_TRUE(extents) << "openbox told no frame extents";
        // The outer top-left corner of the target's frame, from what the window manager says
        // of its decoration: the origin of the rectangle.
        outerX = targetClient.x - static_cast<int>(extents->left);
        outerY = targetClient.y - static_cast<int>(extents->top);
    }

    // Cfg, then Pick; returns once the dialog is out of the way and the pick holds the pointer
    // and the keyboard.
    void StartPick() {
        const XWindow dialog = OpenConfig();
        ASSERT_NE(dialog, 0u) << "no configuration dialog";
        ClickControl(dialog, IDC_PICK);
        ASSERT_TRUE(session.WaitFor(
            [&] {
                return !session.User().Viewable(dialog) && session.User().PointerGrabbedByOther() &&
                       session.User().KeyboardGrabbedByOther();
            },
            5s))
            << "the pick did not begin";
    }

    // The dialog back after the pick, with the focus, and no grab left behind.
    XWindow DialogBack() {
        const XWindow dialog = WaitConfigDialog();
        EXPECT_NE(dialog, 0u) << "the dialog did not come back";
        EXPECT_FALSE(session.User().PointerGrabbedByOther()) << "the pointer is still grabbed";
        EXPECT_FALSE(session.User().KeyboardGrabbedByOther()) << "the keyboard is still grabbed";
        return dialog;
    }

    // The rectangle config.txt holds once the program has closed.
    std::vector<std::string> StoredRectangle() {
        EXPECT_NO_FATAL_FAILURE(CloseAndExpectCleanExit());
        auto stored = session.ReadConfig();
        return {stored["m_nX"], stored["m_nY"], stored["m_nW"], stored["m_nH"]};
    }

    static std::vector<std::string> Rectangle(int x, int y, int w, int h) {
        return {std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)};
    }

    int outerX = 0;
    int outerY = 0;
};

TEST_F(PickTest, DragSetsTheRectangleFromTheOuterFrameAndARunGrabsExactlyIt) {
    // Over the corner of the target's client area where layer 1 has its marker box, so that a
    // rectangle one pixel off shows other pixels.
    const int a = targetClient.x + 2, b = targetClient.y + 3;
    const int c = targetClient.x + 61, d = targetClient.y + 47;
    ASSERT_NO_FATAL_FAILURE(StartPick());
    session.User().Drag(a, b, c, d);
    const XWindow dialog = DialogBack();
    ASSERT_NE(dialog, 0u);
    ASSERT_NO_FATAL_FAILURE(ConfirmConfig(dialog));

    grabX = a - targetClient.x;
    grabY = b - targetClient.y;
    StartRun();
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    const std::string frames = session.Folder() / "frames";
    ASSERT_EQ(EntriesOf(frames), FrameNames("layer", 1, 2, ".bmp"));
    EXPECT_TRUE(FrameShowsLayer(frames + "/layer0001.bmp", 0, c - a, d - b));
    EXPECT_TRUE(FrameShowsLayer(frames + "/layer0002.bmp", 1, c - a, d - b));

    EXPECT_EQ(StoredRectangle(), Rectangle(a - outerX, b - outerY, c - a, d - b));
}

// Enter presses where the pointer is, the arrows move it by one pixel, Enter releases.
TEST_F(PickTest, KeyboardPicksToThePixel) {
    const int a = targetClient.x + 30, b = targetClient.y + 20;
    ASSERT_NO_FATAL_FAILURE(StartPick());
    session.User().MoveTo(a, b);
    session.User().Key("Return");
    for (int i = 0; i < 3; ++i) {
        session.User().Key("Right");
    }
    session.User().Key("Down");
    session.User().Key("Down");
    session.User().Key("Left");
    session.User().Key("Return");
    const XWindow dialog = DialogBack();
    ASSERT_NE(dialog, 0u);
    ASSERT_NO_FATAL_FAILURE(ConfirmConfig(dialog));
    EXPECT_EQ(StoredRectangle(), Rectangle(a - outerX, b - outerY, 2, 2));
}

// Escape mid-drag, a right click mid-drag, and a drag that starts on our own main window: the
// dialog comes back as it was, and OK stores the rectangle it was opened with.
TEST_F(PickTest, CancelledOrMisplacedPickChangesNothing) {
    const int a = targetClient.x + 10, b = targetClient.y + 10;
    const int c = targetClient.x + 90, d = targetClient.y + 70;
    const struct {
        const char* what;
        std::function<void()> user;
    } cases[] = {
        {"Escape mid-drag",
         [&] {
             session.User().MoveTo(a, b);
             session.User().Button(true);
             session.User().MoveTo(c, d);
             session.User().Key("Escape");
             session.User().Button(false);
         }},
        {"right click mid-drag",
         [&] {
             session.User().MoveTo(a, b);
             session.User().Button(true);
             session.User().MoveTo(c, d);
             session.User().Button(true, 3);
             session.User().Button(false, 3);
             session.User().Button(false);
         }},
        {"drag from our main window",
         [&] {
             const DesktopUser::Geometry main = session.MainGeometry();
             session.User().Drag(main.x + 5, main.y + 5, c, d);
         }},
    };
    for (const auto& pick : cases) {
        SCOPED_TRACE(pick.what);
        ASSERT_NO_FATAL_FAILURE(StartPick());
        pick.user();
        const XWindow dialog = DialogBack();
        ASSERT_NE(dialog, 0u);
        ASSERT_NO_FATAL_FAILURE(ConfirmConfig(dialog));
    }
    EXPECT_EQ(StoredRectangle(), Rectangle(launched.x, launched.y, launched.w, launched.h));
}

} // namespace
} // namespace e2e
