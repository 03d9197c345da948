// Pick in layercopier.exe under Wine: a drag over the Win32 sample target fills X, Y, W and H
// from the target's outer rectangle, a run then grabs exactly the dragged pixels, and Escape in
// the middle of a drag changes nothing.
#include "WineRun.h"

namespace wine_e2e {
namespace {

// The window that covers the screen while the user picks.
constexpr char kPickTitle[] = "Layercopier: drag over the window to capture";

class PickTest : public WineRunTest {
protected:
    void SetUp() override {
        WineRunTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "2"}));
        AppSettings settings = GrabClientArea({});
        settings.imgType = 1; // BMP: the pixels exactly as grabbed
        settings.pause = 300;
        launched = settings;
        ASSERT_NO_FATAL_FAILURE(Launch(settings));
    }

    // Cfg, the dialog's layout, then Pick; returns once the pick covers the screen.
    void StartPick() {
        ASSERT_NO_FATAL_FAILURE(ClickControl(mainLayout, IDC_CFG));
        ASSERT_TRUE(session.WaitFor(
            [&] {
                dialog = session.User().FindWindow("Config");
                return dialog != 0 && session.User().Viewable(dialog);
            },
            kSlowWine))
            << "no configuration dialog";
        const auto layout = LayoutOf("Config");
        ASSERT_TRUE(layout) << "window-layout.exe found no configuration dialog";
        dialogLayout = *layout;
        ASSERT_NO_FATAL_FAILURE(ClickControl(dialogLayout, IDC_PICK));
        ASSERT_TRUE(session.WaitFor(
            [&] {
                const XWindow cover = session.User().FindWindow(kPickTitle);
                return !session.User().Viewable(dialog) && cover != 0 &&
                       session.User().Viewable(cover);
            },
            kSlowWine))
            << "the pick did not begin";
    }

    // Back from the pick, OK; the dialog closes.
    void ConfirmAfterPick() {
        ASSERT_TRUE(session.WaitFor(
            [&] {
                return session.User().Viewable(dialog) &&
                       !session.User().Viewable(session.User().FindWindow(kPickTitle));
            },
            kSlowWine))
            << "the dialog did not come back";
        ASSERT_NO_FATAL_FAILURE(ClickControl(dialogLayout, IDOK));
        ASSERT_TRUE(session.WaitFor([&] { return !session.User().Viewable(dialog); }, kSlowWine))
            << "the configuration dialog stayed open";
    }

    std::vector<std::string> StoredRectangle() {
        ClickCloseBox();
        const auto status = session.WaitExit(kSlowWine);
        EXPECT_TRUE(status) << "the program did not end";
        auto stored = session.ReadConfig();
        return {stored["m_nX"], stored["m_nY"], stored["m_nW"], stored["m_nH"]};
    }

    static std::vector<std::string> Rectangle(int x, int y, int w, int h) {
        return {std::to_string(x), std::to_string(y), std::to_string(w), std::to_string(h)};
    }

    AppSettings launched;
    XWindow dialog = 0;
    wine::Layout dialogLayout;
};

TEST_F(PickTest, DragSetsTheRectangleFromTheOuterRectangleAndARunGrabsExactlyIt) {
    const wine::Rect& client = targetLayout.client;
    // Over the marker box of layer 1, so that a rectangle one pixel off shows other pixels.
    const int a = client.x + 2, b = client.y + 3;
    const int c = client.x + 61, d = client.y + 47;
    ASSERT_NO_FATAL_FAILURE(StartPick());
    session.User().Drag(a, b, c, d);
    ASSERT_NO_FATAL_FAILURE(ConfirmAfterPick());

    ASSERT_NO_FATAL_FAILURE(StartRun());
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    ASSERT_EQ(e2e::EntriesOf(FramesDir()), e2e::FrameNames("layer", 1, 2, ".bmp"));
    for (int layer = 0; layer < 2; ++layer) {
        const std::string frame =
            e2e::FrameNames(FramesDir() + "/layer", layer + 1, layer + 1, ".bmp")[0];
        EXPECT_TRUE(
            e2e::FrameShowsTargetLayer(frame, layer, a - client.x, b - client.y, c - a, d - b));
    }
    const wine::Rect& outer = targetLayout.window;
    EXPECT_EQ(StoredRectangle(), Rectangle(a - outer.x, b - outer.y, c - a, d - b));
}

TEST_F(PickTest, EscapeMidDragChangesNothing) {
    const wine::Rect& client = targetLayout.client;
    ASSERT_NO_FATAL_FAILURE(StartPick());
    session.User().MoveTo(client.x + 10, client.y + 10);
    session.User().Button(true);
    session.User().MoveTo(client.x + 90, client.y + 70);
    session.User().Key("Escape");
    session.User().Button(false);
    ASSERT_NO_FATAL_FAILURE(ConfirmAfterPick());
    EXPECT_EQ(StoredRectangle(), Rectangle(launched.x, launched.y, launched.w, launched.h));
}

} // namespace
} // namespace wine_e2e
