// The program started on a Wayland desktop that lets no program read other windows (GNOME,
// KDE: WAYLAND_DISPLAY set, no sway): Start! says so in a message box instead of waiting in
// silence, and an X11 target (under XWayland there) is then captured as usual.
#include "RunFixture.h"

namespace e2e {
namespace {

TEST(WaylandDesktopTest, StartSaysWhatToDoThenCapturesAnX11Target) {
    ProgramRunner runner;
    // No compositor answers there: what counts is that the session says Wayland, not sway.
    runner.environment = {"WAYLAND_DISPLAY=wayland-layercopier-test-none", "SWAYSOCK"};
    AppSession session(LC_BUILD_DIR, {}, runner);
    ASSERT_EQ(session.Error(), "");
    const auto target = session.StartTarget({"--pos", "100,200", "--size", "320x240"});
    ASSERT_NE(target, nullptr);
    const auto client = session.User().GeometryOf(target->Window());
    ASSERT_TRUE(client);
    const std::string frames = session.Folder() / "frames";
    std::filesystem::create_directories(frames);
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 100;
    settings.imgBase = frames + "/layer";
    session.WriteConfig(settings.Text());
    ASSERT_TRUE(session.Launch()) << session.LaunchError();

    const std::size_t runStart = session.CaptionChanges();
    const Point start = MainButton(IDC_START);
    session.ClickMain(start.x, start.y);
    const XWindow box = WaitMessageBox(session, 5s);
    ASSERT_NE(box, 0u) << "Start! gave no message on a Wayland desktop";
    session.User().Key("Return");
    ASSERT_TRUE(session.WaitFor([&] { return !session.User().Viewable(box); }, 3s));

    session.User().ClickAt(client->x + 160, client->y + 120);
    ASSERT_TRUE(WaitRunEnd(session, runStart, 20s)) << session.Caption();
    EXPECT_EQ(EntriesOf(frames), FrameNames("layer", 1, 3, ".bmp"));

    // Only the first Start of a session tells it.
    const std::size_t secondRun = session.CaptionChanges();
    session.ClickMain(start.x, start.y);
    EXPECT_EQ(WaitMessageBox(session, 1s), 0u);
    session.User().ClickAt(client->x + 160, client->y + 120);
    EXPECT_TRUE(WaitRunEnd(session, secondRun, 20s)) << session.Caption();
}

} // namespace
} // namespace e2e
