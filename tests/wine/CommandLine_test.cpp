// The command line of the Windows build under Wine: layercopier.com, the console companion, runs
// over the Win32 sample target found by its title, with no click, and ends in a PDF; standard
// output names each frame and then the document, and the exit status tells how it went.
#include <filesystem>

#include "CommandOutput.h"
#include "TextLines.h"
#include "WineRun.h"

namespace wine_e2e {
namespace {

class WineCommandLineTest : public WineRunTest {
protected:
    // layercopier.com beside the session's layercopier.exe, with these arguments under Wine; its
    // exit status, or -1 when it did not end in time.
    int RunCommand(const std::vector<std::string>& args) {
        const std::string program = session.AppDir() + "/layercopier.com";
        std::error_code error;
        std::filesystem::copy_file(WinBuild() + "/layercopier.com", program,
                                   std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << error.message();
        std::vector<std::string> argv = {
            "sh", "-c", "exec \"$0\" \"$@\" >\"$LC_OUT\" 2>\"$LC_ERR\"", "wine", program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> environment = TestPrefix().Environment();
        environment.insert(environment.end(), {session.Server().DisplayEnv(), "LC_OUT=" + OutPath(),
                                               "LC_ERR=" + ErrPath()});
        ChildProcess process(argv, environment);
        return process.Wait(std::chrono::seconds(90)).value_or(-1);
    }

    std::string OutPath() const { return session.Folder() / "stdout.txt"; }
    std::string ErrPath() const { return session.Folder() / "stderr.txt"; }
    std::vector<std::string> Out() const { return TextLines(ReadWholeFile(OutPath())); }
    std::string Err() const { return ReadWholeFile(ErrPath()); }
};

TEST_F(WineCommandLineTest, AScriptRunsTheTargetByTitleIntoAPdfWithNoClick) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3"}));
    session.WriteConfig(AppSettings{}.Text());
    const std::string configBefore = ReadWholeFile(session.ConfigPath());
    const AppSettings grab = GrabClientArea(AppSettings{});
    const std::string rect = std::to_string(grab.x) + "," + std::to_string(grab.y) + "," +
                             std::to_string(grab.w) + "," + std::to_string(grab.h);

    ASSERT_EQ(RunCommand({"run", "--title", "Layer 1 of", "--rect", rect, "--out", grab.imgBase,
                          "--format", "bmp", "--pause", "300", "--document", "pdf"}),
              0)
        << Err();

    const auto names = e2e::FrameNames("layer", 1, 3, ".bmp");
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        expected.push_back(wine::WindowsPath(FramesDir() + "/" + name));
    }
    expected.push_back(grab.imgBase + ".pdf");
    EXPECT_EQ(Out(), expected);
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(3));
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(e2e::FrameShowsTargetLayer(FramesDir() + "/" + names[layer], layer, 0, 0,
                                               kTargetW, kTargetH));
    }
    const std::string info = CommandOutput("pdfinfo '" + FramesDir() + "/layer.pdf'");
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    const std::vector<std::string> err = TextLines(Err());
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), "end: title stayed; 3 frames; document: " + grab.imgBase + ".pdf");
    EXPECT_EQ(ReadWholeFile(session.ConfigPath()), configBefore);
}

TEST_F(WineCommandLineTest, NoMatchingWindowAnswersTwoWithNothingWritten) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3"}));
    const AppSettings grab = GrabClientArea(AppSettings{});
    EXPECT_EQ(RunCommand({"run", "--title", "No such window", "--out", grab.imgBase}), 2);
    EXPECT_NE(Err().find("no window's title holds 'No such window'"), std::string::npos) << Err();
    EXPECT_TRUE(Out().empty());
    EXPECT_TRUE(e2e::EntriesOf(FramesDir()).empty());
}

} // namespace
} // namespace wine_e2e
