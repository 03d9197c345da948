// layercopier.exe on a display scaled to 150 % (LogPixels 144, in a Wine prefix of its own): a
// whole run saves frames of exactly W x H physical pixels that show the target's pixels where
// they are on the screen.
#include "WineRun.h"

namespace wine_e2e {
namespace {

inline const wine::Prefix& ScaledPrefix() {
    static const wine::Prefix prefix(std::string(LC_BUILD_DIR) + "/wineprefix-dpi144",
                                     LC_SOURCE_DIR);
    return prefix;
}

struct ScaledServerStopper {
    ScaledServerStopper() = default;
    ScaledServerStopper(const ScaledServerStopper&) = delete;
    ScaledServerStopper& operator=(const ScaledServerStopper&) = delete;
    ~ScaledServerStopper() { ScaledPrefix().StopServer(); }
};

class ScaledDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"layercopier.exe", "sample-target.exe", "window-layout.exe"}) {
            ASSERT_TRUE(std::filesystem::exists(WinBuild() + "/" + program))
                << "no " << program << " in " << WinBuild() << " (scripts/build-win makes it)";
        }
        std::vector<std::string> environment = ScaledPrefix().Environment();
        environment.insert(environment.end(), {"LC_WINE_DECORATED=N", "LC_WINE_DPI=144"});
        ChildProcess make({std::string(LC_SOURCE_DIR) + "/scripts/wine-prefix"}, environment);
        ASSERT_EQ(make.Wait(180s), std::optional<int>(0)) << "cannot make the scaled prefix";
        ASSERT_EQ(session.Error(), "");
    }

    std::optional<wine::Layout> LayoutOf(const std::string& title) {
        return wine::ReadLayout(session, WinBuild(), ScaledPrefix(), title);
    }

    ScaledServerStopper stopper;
    AppSession session{LC_BUILD_DIR, wine::ServerOptions(),
                       wine::Runner(WinBuild(), ScaledPrefix())};
};

TEST_F(ScaledDisplayTest, FramesAreWByHPhysicalPixelsOfTheTarget) {
    auto target = session.StartTarget({"--layers", "3", "--pos", "100,300", "--size", "320x240"});
    ASSERT_NE(target, nullptr);
    const auto layout = LayoutOf(session.User().Title(target->Window()));
    ASSERT_TRUE(layout) << "window-layout.exe found no sample target";
    // Without a window manager the target's X window is its outer rectangle, in the screen's
    // own pixels: the layout must be in the same pixels.
    const auto outer = session.User().GeometryOf(target->Window());
    ASSERT_TRUE(outer);
    ASSERT_EQ(layout->window.x, outer->x);
    ASSERT_EQ(layout->window.w, outer->w);
    ASSERT_EQ(layout->client.w, kTargetW);
    ASSERT_EQ(layout->client.h, kTargetH);

    const std::string frames = session.Folder() / "frames";
    std::filesystem::create_directory(frames);
    AppSettings settings;
    settings.imgType = 1; // BMP: the pixels exactly as grabbed
    settings.pause = 300;
    settings.x = layout->client.x - layout->window.x;
    settings.y = layout->client.y - layout->window.y;
    settings.w = kTargetW;
    settings.h = kTargetH;
    settings.imgBase = wine::WindowsPath(frames + "/layer");
    session.WriteConfig(settings.Text());
    ASSERT_TRUE(session.Launch(20s)) << session.LaunchError();
    const auto main = LayoutOf(AppSession::kTitle);
    ASSERT_TRUE(main && main->controls.contains(IDC_START)) << "no main window";

    const std::size_t runStart = session.CaptionChanges();
    const wine::Rect start = main->controls.at(IDC_START).rect;
    session.User().ClickAt(start.CentreX(), start.CentreY());
    // The program and the target are two Wine processes: on a busy machine the program may
    // take its click, and come to the front, after the target has taken the next one. It then
    // waits for a click onto the target, and the user clicks again.
    bool running = false;
    for (int click = 0; click < 3 && !running; ++click) {
        session.User().ClickAt(layout->client.CentreX(), layout->client.CentreY());
        running = session.WaitFor([&] { return session.CaptionChanges() > runStart; }, 10s);
    }
    ASSERT_TRUE(running) << "no run began; caption " << session.Caption();
    ASSERT_TRUE(e2e::WaitRunEnd(session, runStart, 30s)) << "last caption: " << session.Caption();
    ASSERT_EQ(e2e::EntriesOf(frames), e2e::FrameNames("layer", 1, 3, ".bmp"));
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(e2e::FrameShowsTargetLayer(
            e2e::FrameNames(frames + "/layer", layer + 1, layer + 1, ".bmp")[0], layer, 0, 0,
            kTargetW, kTargetH));
    }
}

} // namespace
} // namespace wine_e2e
