// The real program under valgrind's memcheck through two short runs (JPEG, then BMP chosen in
// the dialog) and a close: no invalid access, no use of uninitialised memory, and nothing of
// ours lost. Suppressions for what libraries keep for the process: tests/valgrind.supp.
#include <fstream>
#include <sstream>

#include "RunFixture.h"
#include "ThisBuildsTemplates.h"

namespace e2e {
namespace {

// Everything is slower under memcheck.
constexpr auto kSlow = 60s;

class MemcheckTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        if (std::system("valgrind --version >/dev/null 2>&1") != 0) {
            GTEST_SKIP() << "valgrind is not installed";
        }
        if (std::getenv("LC_APP_UNDER_TEST") != nullptr) {
            GTEST_SKIP() << "a sanitizer build does not run under valgrind";
        }
        session.SetLauncher(
            {"valgrind", "--tool=memcheck", "--leak-check=full",
             "--show-leak-kinds=definite,indirect", "--errors-for-leak-kinds=definite,indirect",
             "--error-exitcode=99", "--track-origins=yes", "--num-callers=30",
             "--suppressions=" LC_SOURCE_DIR "/tests/valgrind.supp", "--log-file=" + log});
    }

    // Clicks a control of the dialog.
    void ClickControl(XWindow dialog, int id) {
        const auto area = session.User().GeometryOf(dialog);
        ASSERT_TRUE(area);
        const Point p = ControlCentre(ThisBuildsConfigTemplate(), id);
        session.User().ClickAt(area->x + p.x, area->y + p.y);
    }

    void RunAllLayers(const std::string& base, const std::string& extension) {
        StartRun();
        ASSERT_TRUE(WaitRunEnd(kSlow)) << "last caption: " << session.Caption();
        ASSERT_EQ(session.Caption(), AppSession::kTitle);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_TRUE(FrameShowsLayer(FrameNames(base, n, n, extension)[0], n - 1, 64, 48));
        }
    }

    const std::string log = session.Folder() / "memcheck.log";
};

TEST_F(MemcheckTest, TwoRunsAndACloseLeakNothingOfOurs) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3"}));
    AppSettings settings = GrabClientArea({}, 20, 20, 64, 48);
    settings.pause = 300;
    settings.imgBase = MakeFramesDir() + "/layer";
    session.WriteConfig(settings.Text());
    ASSERT_TRUE(session.Launch(kSlow)) << session.LaunchError();

    ASSERT_NO_FATAL_FAILURE(RunAllLayers(settings.imgBase, ".jpg"));
    const XWindow dialog = OpenConfig();
    ASSERT_NE(dialog, 0u) << "no configuration dialog";
    ASSERT_NO_FATAL_FAILURE(ClickControl(dialog, IDC_BMP));
    ASSERT_NO_FATAL_FAILURE(ConfirmConfig(dialog));
    ASSERT_NO_FATAL_FAILURE(RunAllLayers(settings.imgBase, ".bmp"));

    session.ClickMain(CloseBox(session.MainGeometry().w).x, CloseBox(0).y);
    const auto status = session.WaitExit(kSlow);
    const std::string report = ReadWholeFile(log);
    // The figures, for the record.
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" lost: ") != std::string::npos ||
            line.find("still reachable: ") != std::string::npos ||
            line.find("suppressed: ") != std::string::npos ||
            line.find("ERROR SUMMARY") != std::string::npos) {
            std::printf("%s\n", line.c_str());
        }
    }
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 0) << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
    // Leak kinds that are not errors (still reachable, possibly lost) are library caches.
    EXPECT_EQ(report.find("definitely lost in"), std::string::npos) << report;
    EXPECT_EQ(report.find("indirectly lost in"), std::string::npos) << report;
}

} // namespace
} // namespace e2e
