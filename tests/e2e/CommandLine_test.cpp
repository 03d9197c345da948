// Runs driven from the command line, as a script drives them: `layercopier windows` and
// `layercopier run` against the sample target on Xvfb, with no window of the program's own. What
// counts is what a script sees: the frames, standard output's lines, standard error's last line
// and the exit status.
#include <signal.h>

#include <filesystem>

#include "CommandOutput.h"
#include "RunFixture.h"
#include "TextLines.h"
#include "document/Ocr.h"
#include "document/PdfDocument.h"

namespace e2e {
namespace {

std::string HexId(std::uint64_t window) {
    std::ostringstream id;
    id << "0x" << std::hex << window;
    return id.str();
}

class CommandLineTest : public RunTest {
protected:
    // The program with these arguments, its standard output and error each into a file.
    ChildProcess Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {
            "sh", "-c", "exec \"$0\" \"$@\" >\"$LC_OUT\" 2>\"$LC_ERR\"", session.ProgramPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return ChildProcess(
            argv, {session.Server().DisplayEnv(), "LC_OUT=" + OutPath(), "LC_ERR=" + ErrPath()});
    }

    // The whole command; its exit status (-1 when it did not end in time).
    int Run(const std::vector<std::string>& args, std::chrono::seconds timeout = 30s) {
        ChildProcess process = Start(args);
        const std::optional<int> status = process.Wait(timeout);
        return status.value_or(-1);
    }

    std::string OutPath() const { return session.Folder() / "stdout.txt"; }
    std::string ErrPath() const { return session.Folder() / "stderr.txt"; }
    std::vector<std::string> Out() const { return TextLines(ReadWholeFile(OutPath())); }
    std::string Err() const { return ReadWholeFile(ErrPath()); }
    std::string LastErrLine() const {
        const std::vector<std::string> lines = TextLines(Err());
        return lines.empty() ? std::string() : lines.back();
    }

    // The target at its place with config.txt written; the options that grab its client area
    // into <folder>/frames/layerNNNN.bmp.
    std::vector<std::string> PrepareRun(std::vector<std::string> targetArgs) {
        StartTarget(std::move(targetArgs));
        session.WriteConfig(AppSettings{}.Text());
        configBefore = ReadWholeFile(session.ConfigPath());
        const AppSettings grab = GrabClientArea(AppSettings{});
        framesBase = MakeFramesDir() + "/layer";
        return {"--rect",
                std::to_string(grab.x) + "," + std::to_string(grab.y) + "," +
                    std::to_string(grab.w) + "," + std::to_string(grab.h),
                "--out",
                framesBase,
                "--format",
                "bmp",
                "--pause",
                "200"};
    }

    std::vector<std::string> FramePaths(int count) const {
        std::vector<std::string> paths;
        for (const std::string& name : FrameNames("layer", 1, count, ".bmp")) {
            paths.push_back(session.Folder() / ("frames/" + name));
        }
        return paths;
    }

    std::string configBefore;
    std::string framesBase;
};

TEST_F(CommandLineTest, WindowsListsTheTargetByIdFrameAndTitle) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3"}));
    ASSERT_EQ(Run({"windows"}), 0) << Err();
    const std::string line = HexId(target->Window()) + "\t" + std::to_string(targetFrame.x) + "," +
                             std::to_string(targetFrame.y) + "," + std::to_string(targetFrame.w) +
                             "," + std::to_string(targetFrame.h) + "\tLayer 1 of 3";
    const std::vector<std::string> lines = Out();
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << ReadWholeFile(OutPath());
}

// The frames, each path on standard output as it is saved, the end line, and config.txt as it
// was: a run from the command line never writes it.
TEST_F(CommandLineTest, ARunByWindowIdSavesEveryLayerAndEndsByItsRule) {
    std::vector<std::string> args = PrepareRun({"--layers", "4"});
    args.insert(args.begin(), {"run", "--window", HexId(target->Window())});
    ASSERT_EQ(Run(args), 0) << Err();

    EXPECT_EQ(Out(), FramePaths(4));
    for (int layer = 0; layer < 4; ++layer) {
        EXPECT_TRUE(FrameShowsLayer(FramePaths(4)[layer], layer, kTargetW, kTargetH));
    }
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(4));
    EXPECT_EQ(LastErrLine(), "end: title stayed; 4 frames; document: none");
    EXPECT_EQ(ReadWholeFile(session.ConfigPath()), configBefore);
}

TEST_F(CommandLineTest, ARunByTitleEndsInItsDocumentWhosePathComesLast) {
    if (!PdfAvailable()) {
        GTEST_SKIP() << "this build makes no PDF";
    }
    std::vector<std::string> args = PrepareRun({"--layers", "3"});
    args.insert(args.begin(), {"run", "--title", "Layer 1 of"});
    args.insert(args.end(), {"--document", "pdf", "--log"});
    ASSERT_EQ(Run(args), 0) << Err();

    std::vector<std::string> expected = FramePaths(3);
    expected.push_back(framesBase + ".pdf");
    EXPECT_EQ(Out(), expected);
    EXPECT_EQ(LastErrLine(), "end: title stayed; 3 frames; document: " + framesBase + ".pdf");
    const std::string info = CommandOutput("pdfinfo '" + framesBase + ".pdf'");
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
    EXPECT_NE(ReadWholeFile(framesBase + ".log").find("end: title stayed"), std::string::npos);
}

// A run that cannot begin writes nothing, says why, and answers 2.
TEST_F(CommandLineTest, ARunThatCannotBeginWritesNothingAndAnswersTwo) {
    const std::vector<std::string> args = PrepareRun({"--layers", "3"});
    const struct {
        std::vector<std::string> extra;
        std::string said;
    } cases[] = {
        {{"--title", "No such title"}, "no window's title holds 'No such title'"},
        {{"--window", "0x7fffff0"}, "there is no window 0x7fffff0"},
        {{"--window", HexId(target->Window()), "--pause", "soon"},
         "--pause 'soon': must be a whole number"},
        {{"--window", HexId(target->Window()), "--next-key", "ctrl+Nothing"}, "--next-key"},
        {{"--window", HexId(target->Window()), "--frobnicate"}, "unknown option '--frobnicate'"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> all = {"run"};
        all.insert(all.end(), c.extra.begin(), c.extra.end());
        all.insert(all.end(), args.begin(), args.end());
        EXPECT_EQ(Run(all), 2) << c.said;
        EXPECT_NE(Err().find(c.said), std::string::npos) << Err();
        EXPECT_TRUE(Out().empty()) << c.said;
        EXPECT_TRUE(EntriesOf(session.Folder() / "frames").empty()) << c.said;
    }
    EXPECT_TRUE(KeysReceived().empty());
}

TEST_F(CommandLineTest, AClosedTargetIsAFailure) {
    std::vector<std::string> args = PrepareRun({"--layers", "50"});
    args.insert(args.begin(), {"run", "--window", HexId(target->Window())});
    args.insert(args.end(), {"--pause", "400"});
    ChildProcess run = Start(args);
    ASSERT_TRUE(WaitForFile(FramePaths(2)[1]));
    target->Process().Stop();
    const std::optional<int> status = run.Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1) << Err();
    EXPECT_EQ(LastErrLine().rfind("end: target closed", 0), 0u) << Err();
}

// Ctrl+C ends the run as stopped: the frames saved stay, each named on standard output, and the
// log has its end line.
TEST_F(CommandLineTest, AnInterruptionStopsTheRunKeepingItsFrames) {
    std::vector<std::string> args = PrepareRun({"--layers", "50"});
    args.insert(args.begin(), {"run", "--window", HexId(target->Window())});
    args.insert(args.end(), {"--pause", "400", "--log"});
    ChildProcess run = Start(args);
    ASSERT_TRUE(WaitForFile(FramePaths(2)[1]));
    run.Signal(SIGINT);
    const std::optional<int> status = run.Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 130) << Err();

    const std::vector<std::string> out = Out();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out, FramePaths(static_cast<int>(out.size())));
    std::vector<std::string> frames = EntriesOf(session.Folder() / "frames");
    frames.erase(std::remove(frames.begin(), frames.end(), "layer.log"), frames.end());
    EXPECT_EQ(frames, FrameNames("layer", 1, static_cast<int>(out.size()), ".bmp"));
    EXPECT_EQ(LastErrLine(),
              "end: stopped; " + std::to_string(out.size()) + " frames; document: none");
    EXPECT_NE(ReadWholeFile(framesBase + ".log").find("end: stopped"), std::string::npos);
}

// A second Ctrl+C, while the document of the frames is made, stops that too: no document, and
// nothing half-written beside the frames.
TEST_F(CommandLineTest, ASecondInterruptionStopsTheDocumentLeavingNoFile) {
    if (!PdfAvailable() || !OcrAvailable()) {
        GTEST_SKIP() << "this build makes no searchable PDF";
    }
    std::vector<std::string> args = PrepareRun({"--layers", "60"});
    args.insert(args.begin(), {"run", "--window", HexId(target->Window())});
    args.insert(args.end(), {"--pause", "50", "--document", "searchable"});
    ChildProcess run = Start(args);
    ASSERT_TRUE(WaitForFile(FramePaths(24)[23], 30s));
    // Two signals of two kinds, so that neither is merged into the other while pending: the
    // second comes while the document of the stopped run is made, however fast that is.
    run.Signal(SIGTERM);
    run.Signal(SIGINT);
    const std::optional<int> status = run.Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 130) << Err();

    const std::vector<std::string> out = Out();
    EXPECT_EQ(out, FramePaths(static_cast<int>(out.size())));
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"),
              FrameNames("layer", 1, static_cast<int>(out.size()), ".bmp"));
    EXPECT_EQ(LastErrLine(),
              "end: stopped; " + std::to_string(out.size()) + " frames; document: stopped");
}

} // namespace
} // namespace e2e
