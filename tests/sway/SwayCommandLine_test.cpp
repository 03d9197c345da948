// The command line on a headless sway: `layercopier windows` names the Wayland sample target by
// its node id, and `layercopier run --window` captures it with no click into the same frames and
// a PDF, with no window of the program's own.
#include <filesystem>
#include <thread>

#include "../e2e/RunFixture.h"
#include "SwaySession.h"
#include "TextLines.h"
#include "document/PdfDocument.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class SwayCommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string why = SwaySession::Unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        SwaySession::Options options;
        options.config = "for_window [app_id=\"sample-target\"] border none";
        sway = std::make_unique<SwaySession>(options);
        ASSERT_EQ(sway->Error(), "");
        appDir = folder / "app";
        fs::create_directories(appDir);
        fs::create_directories(folder / "frames");
        fs::copy_file(AppSession::ProgramUnderTest(LC_BUILD_DIR), appDir + "/layercopier");
        for (const std::string& dir : {folder.Path(), appDir, folder / "frames"}) {
            sway->ShareFolder(dir);
        }
    }

    // The program with these arguments as sway's user.
    ChildProcess Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv = sway->Launcher();
        argv.insert(argv.end(), {"sh", "-c", "exec \"$0\" \"$@\" >\"$LC_OUT\" 2>\"$LC_ERR\"",
                                 appDir + "/layercopier"});
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> env = sway->Environment();
        env.insert(env.end(), {"HOME=" + folder.Path(), "LC_OUT=" + (folder / "stdout.txt"),
                               "LC_ERR=" + (folder / "stderr.txt")});
        return ChildProcess(argv, env);
    }
    bool WaitFor(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    std::vector<std::string> Out() const { return TextLines(ReadWholeFile(folder / "stdout.txt")); }
    std::string Err() const { return ReadWholeFile(folder / "stderr.txt"); }

    TempDir folder;
    std::string appDir;
    std::unique_ptr<SwaySession> sway;
};

// The run waits for its target as Start! does, and the target comes to the front as it opens:
// no click. (A headless sway has no keyboard of its own; a window that took the focus before
// the program's virtual keyboard existed would be entered without one and get no keys, which a
// real seat, keyboard and all, never shows. So the target opens after the program.)
TEST_F(SwayCommandLineTest, ARunSavesEveryLayerAndItsDocumentAndWindowsNamesTheTarget) {
    const std::string base = folder / "frames/layer";
    std::vector<std::string> args = {"run", "--click",  "--rect", "0,0,320,240", "--out",
                                     base,  "--format", "bmp",    "--pause",     "200"};
    const bool pdf = PdfAvailable();
    if (pdf) {
        args.insert(args.end(), {"--document", "pdf"});
    }
    ChildProcess run = Start(args);
    ASSERT_TRUE(WaitFor([&] { return Err().find("click onto the window") != std::string::npos; }))
        << Err();

    SampleTargetProcess::Launch launch;
    launch.launcher = sway->Launcher();
    launch.environment = sway->Environment();
    SampleTargetProcess target(std::string(LC_BUILD_DIR) + "/sample-target-wayland",
                               "LC_UNUSED=", folder / "target.log",
                               {"--layers", "3", "--size", "320x240"}, launch);
    ASSERT_TRUE(target.WaitReady());
    const auto view = sway->WaitForView(target.Process().Pid());
    ASSERT_TRUE(view);
    ASSERT_EQ(run.Wait(60s).value_or(-1), 0) << Err() << ReadWholeFile(folder / "target.log");

    std::vector<std::string> expected;
    for (const std::string& name : e2e::FrameNames("layer", 1, 3, ".bmp")) {
        expected.push_back(folder / ("frames/" + name));
    }
    if (pdf) {
        expected.push_back(base + ".pdf");
        EXPECT_TRUE(fs::exists(base + ".pdf"));
    }
    EXPECT_EQ(Out(), expected);
    const std::vector<std::string> err = TextLines(Err());
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back().rfind("end: title stayed; 3 frames; document: ", 0), 0u) << Err();
    // With no border the outer corner is the client's: each frame is a whole layer.
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(e2e::FrameShowsTargetLayer(expected[layer], layer, 0, 0, 320, 240));
    }

    // The node id names the target, as --window takes it.
    ASSERT_EQ(Start({"windows"}).Wait(30s).value_or(-1), 0) << Err();
    bool listed = false;
    for (const std::string& line : Out()) {
        const std::string id = std::to_string(view->id) + "\t";
        listed = listed || (line.rfind(id, 0) == 0 &&
                            line.find(",320,240\tLayer 3 of 3") != std::string::npos);
    }
    EXPECT_TRUE(listed) << ReadWholeFile(folder / "stdout.txt");
}

} // namespace
