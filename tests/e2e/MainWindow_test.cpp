// The main window of the real program: first start, where it opens, collapse across a restart,
// and the settings saved however it is told to close.
#include <pwd.h>
#include <unistd.h>

#include <csignal>

#include "E2e.h"

namespace e2e {
namespace {

std::string HomeDirectory() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_dir : "";
}

using MainWindowTest = AppTest;

TEST_F(MainWindowTest, FirstStartWritesTheDefaultsBeforeTheWindowShows) {
    ASSERT_TRUE(session.Launch()) << session.LaunchError();

    // Read the moment the window is there: the file was written before it.
    EXPECT_EQ(session.ConfigLines(), (std::vector<std::string>{
                                         "[Main]",
                                         "m_nImgType=2",
                                         "m_nJpgQuality=100",
                                         "m_nX=6",
                                         "m_nY=46",
                                         "m_nW=384",
                                         "m_nH=288",
                                         "m_nPause=500",
                                         "m_sImgBase=" + HomeDirectory() + "/buffer",
                                         "m_nDlgX=300",
                                         "m_nDlgY=0",
                                         "m_bMin=0",
                                     }));
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    // 155 x 14 dialog units of buttons under the 21-pixel caption, at the default place.
    EXPECT_EQ(session.MainGeometry(), (DesktopUser::Geometry{300, 0, 233, 23 + kCaptionHeight}));
}

TEST_F(MainWindowTest, CollapseByCaptionDoubleClickSurvivesARestart) {
    AppSettings settings;
    settings.imgBase = session.Folder() / "frames";
    settings.dlgX = 410;
    settings.dlgY = 130;
    session.WriteConfig(settings.Text());
    ASSERT_TRUE(session.Launch()) << session.LaunchError();
    const auto height = [this] { return session.MainGeometry().h; };

    const Point caption = CaptionPoint();
    session.User().DoubleClickAt(410 + caption.x, 130 + caption.y);
    ASSERT_TRUE(session.WaitFor([&] { return height() == 21; }, 3s)) << height();
    session.ClickMain(CloseBox(233).x, CloseBox(233).y);
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.ReadConfig()["m_bMin"], "1");

    ASSERT_TRUE(session.Launch()) << session.LaunchError();
    EXPECT_EQ(session.MainGeometry(), (DesktopUser::Geometry{410, 130, 233, 21}));
    // Expanding gives 45 pixels, whatever height the window first had.
    session.User().DoubleClickAt(410 + caption.x, 130 + caption.y);
    EXPECT_TRUE(session.WaitFor([&] { return height() == 45; }, 3s)) << height();
    session.Process().Signal(SIGTERM);
    ASSERT_TRUE(session.WaitExit());
    EXPECT_EQ(session.ReadConfig()["m_bMin"], "0");
}

// A window left in the top-left corner must open there again; so must one stored off the
// screen's edges, clamped into it.
TEST_F(MainWindowTest, OpensAtTheTopLeftCornerWhenStoredThereOrBeyond) {
    AppSettings settings;
    settings.imgBase = session.Folder() / "frames";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{-40, -7}}) {
        settings.dlgX = x;
        settings.dlgY = y;
        session.WriteConfig(settings.Text());
        ASSERT_TRUE(session.Launch()) << session.LaunchError();
        const DesktopUser::Geometry opened = session.MainGeometry();
        EXPECT_EQ(opened.x, 0) << "stored " << x << "," << y;
        EXPECT_EQ(opened.y, 0) << "stored " << x << "," << y;
        session.Process().Signal(SIGTERM);
        ASSERT_TRUE(session.WaitExit());
    }
}

// Every way of closing goes through the same path that saves the settings. The stored left
// edge is off the screen, so the file changes only when the clamped position is saved.
struct CloseCase {
    const char* name;
    std::function<void(AppSession&)> close;
};

void PrintTo(const CloseCase& c, std::ostream* out) {
    *out << c.name;
}

class CloseSavesSettingsTest : public AppTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseSavesSettingsTest, SavesTheClampedPosition) {
    AppSettings settings;
    settings.imgBase = session.Folder() / "frames";
    settings.dlgX = -40;
    settings.dlgY = 10;
    settings.pause = 321;
    session.WriteConfig(settings.Text());
    ASSERT_TRUE(session.Launch()) << session.LaunchError();
    const DesktopUser::Geometry opened = session.MainGeometry();
    EXPECT_EQ(opened.x, 0);
    EXPECT_EQ(opened.y, 10);

    GetParam().close(session);

    const auto status = session.WaitExit();
    ASSERT_TRUE(status) << "the program is still running";
    EXPECT_EQ(*status, 0);
    auto saved = session.ReadConfig();
    EXPECT_EQ(saved["m_nDlgX"], "0");
    EXPECT_EQ(saved["m_nDlgY"], "10");
    EXPECT_EQ(saved["m_nPause"], "321");
    EXPECT_EQ(saved["m_sImgBase"], settings.imgBase);
}

INSTANTIATE_TEST_SUITE_P(
    E2e, CloseSavesSettingsTest,
    ::testing::Values(CloseCase{"SigTerm", [](AppSession& s) { s.Process().Signal(SIGTERM); }},
                      CloseCase{"SigInt", [](AppSession& s) { s.Process().Signal(SIGINT); }},
                      CloseCase{"WindowManagerClose",
                                [](AppSession& s) { s.User().RequestClose(s.MainWindow()); }},
                      CloseCase{
                          "CloseBox",
                          [](AppSession& s) { s.ClickMain(CloseBox(233).x, CloseBox(233).y); }}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
