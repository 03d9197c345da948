// Faults around a real capture run: a full disk, an output folder that goes away or turns
// read-only, a target window that closes, an X server that dies, and a settings file that
// cannot be read or written. In every case the program survives or ends cleanly, says what
// happened, and leaves every frame it announced as saved complete, with nothing half-written.
#include <atomic>
#include <fstream>
#include <random>

#include "RunFixture.h"

namespace e2e {
namespace {

class FaultsTest : public RunTest {
protected:
    // A run of 12 layers of BMP frames into base, with a pause long enough to break things
    // between two frames.
    void LaunchForRun(const std::string& base, int pause = 400) {
        ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "12"}));
        AppSettings settings = GrabClientArea({}, 20, 20, 100, 100);
        settings.imgType = 1;
        settings.pause = pause;
        settings.imgBase = base;
        ASSERT_NO_FATAL_FAILURE(Launch(settings));
    }

    // The run ended at frame `failed` with a message box, after frames 1..failed-1 were saved
    // and nothing more: no Page Down past the layer that is missing.
    void ExpectRunEndedAtFailedFrame(const std::string& base, int failed) {
        const std::string caption = "save failed: " + FrameNames(base, failed, failed, ".bmp")[0];
        EXPECT_EQ(session.Caption(), caption);
        const XWindow box = WaitMessageBox();
        ASSERT_NE(box, 0u) << "no message box";
        WaitLongerThanAStep();
        EXPECT_EQ(PageDownsReceived(), failed - 1);
        EXPECT_EQ(session.Caption(), caption);
        ASSERT_TRUE(DismissMessageBox(box));
    }

    // Frames 1..count in dir, each complete and showing its layer, and nothing else there.
    void ExpectFramesIntact(const std::string& dir, int count) {
        EXPECT_EQ(EntriesOf(dir), FrameNames("layer", 1, count, ".bmp"));
        for (int n = 1; n <= count; ++n) {
            EXPECT_TRUE(
                FrameShowsLayer(FrameNames(dir + "/layer", n, n, ".bmp")[0], n - 1, 100, 100));
        }
    }
};

TEST_F(FaultsTest, AFullDiskEndsTheRunAtTheFrameThatDidNotFit) {
    const std::string dir = MakeFramesDir();
    // Frames of 100 x 100 pixels take 30 to 40 KiB: a few fit, the rest do not.
    TmpfsMount disk(dir, "size=160k");
    if (!disk.Error().empty()) {
        GTEST_SKIP() << "no small disk to fill: " << disk.Error();
    }
    ASSERT_NO_FATAL_FAILURE(LaunchForRun(dir + "/layer", 150));

    StartRun();
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    const int failed = static_cast<int>(EntriesOf(dir).size()) + 1;
    ASSERT_GE(failed, 2) << "not even the first frame fitted";
    ASSERT_LE(failed, 12) << "the disk never filled";
    ASSERT_NO_FATAL_FAILURE(ExpectRunEndedAtFailedFrame(dir + "/layer", failed));
    // No partial frame and no temporary file beside the complete ones.
    ExpectFramesIntact(dir, failed - 1);

    CloseAndExpectCleanExit();
}

// The output folder stops taking files after frame 2: removed, replaced by a file, or made
// read-only. Frame 3 fails with a message; whatever was saved before stays as it was.
struct FolderFault {
    const char* name;
    bool needsRoot;
    // Breaks the folder; says where frames 1 and 2 are afterwards ("" when gone with it).
    std::string (*apply)(const std::string& dir, TmpfsMount* disk);
    // What the session's folder holds afterwards besides the program and the logs.
    std::vector<std::string> leaves;
};

void PrintTo(const FolderFault& param, std::ostream* out) {
    *out << param.name;
}

const FolderFault kFolderFaults[] = {
    {"Removed",
     false,
     [](const std::string& dir, TmpfsMount*) {
         std::filesystem::remove_all(dir);
         return std::string();
     },
     {}},
    {"ReplacedByAFile",
     false,
     [](const std::string& dir, TmpfsMount*) {
         std::filesystem::rename(dir, dir + ".moved");
         std::ofstream(dir) << "not a folder";
         return dir + ".moved";
     },
     {"frames", "frames.moved"}},
    {"MadeReadOnly",
     true,
     [](const std::string& dir, TmpfsMount* disk) {
         EXPECT_TRUE(disk->MakeReadOnly()) << std::strerror(errno);
         return dir;
     },
     {"frames"}},
};

class FolderFaultTest : public FaultsTest, public ::testing::WithParamInterface<FolderFault> {};

TEST_P(FolderFaultTest, EndsTheRunAtTheNextFrameAndKeepsEarlierOnes) {
    const std::string dir = MakeFramesDir();
    std::optional<TmpfsMount> disk;
    if (GetParam().needsRoot) {
        disk.emplace(dir, "size=4m");
        if (!disk->Error().empty()) {
            GTEST_SKIP() << "no file system of our own: " << disk->Error();
        }
    }
    ASSERT_NO_FATAL_FAILURE(LaunchForRun(dir + "/layer"));

    StartRun();
    ASSERT_TRUE(WaitForFile(FrameNames(dir + "/layer", 2, 2, ".bmp")[0]))
        << "last caption: " << session.Caption();
    const std::string kept = GetParam().apply(dir, disk ? &*disk : nullptr);
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();

    ASSERT_NO_FATAL_FAILURE(ExpectRunEndedAtFailedFrame(dir + "/layer", 3));
    if (!kept.empty()) {
        ExpectFramesIntact(kept, 2);
    }
    // Nothing was made anywhere else either: not the folder again, not a stray file.
    std::vector<std::string> expected = {"app", "layercopier.log", "target1.log",
                                         "target1.log.out"};
    expected.insert(expected.end(), GetParam().leaves.begin(), GetParam().leaves.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(EntriesOf(session.Folder().Path()), expected);
    if (std::string(GetParam().name) == "ReplacedByAFile") {
        EXPECT_EQ(ReadWholeFile(dir), "not a folder");
    }

    CloseAndExpectCleanExit();
}

INSTANTIATE_TEST_SUITE_P(Faults, FolderFaultTest, ::testing::ValuesIn(kFolderFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// The target closes itself half-way: before the first frame (just after it got Home) or
// after the second (just after the key that follows it). The next frame cannot be grabbed;
// that ends the run with a message.
struct TargetClose {
    const char* name;
    int framesBefore;
};

void PrintTo(const TargetClose& param, std::ostream* out) {
    *out << param.name;
}

class TargetCloseTest : public FaultsTest, public ::testing::WithParamInterface<TargetClose> {};

TEST_P(TargetCloseTest, EndsTheRunWithAMessageAndKeepsTheFramesBefore) {
    const std::string dir = MakeFramesDir();
    // The target closes in the pause after the key that follows frame `before`: a pause long
    // enough for a busy machine to close it before the next grab.
    ASSERT_NO_FATAL_FAILURE(LaunchForRun(dir + "/layer", 2000));
    const int before = GetParam().framesBefore;

    StartRun();
    if (before == 0) {
        ASSERT_TRUE(target->WaitForLine("press Home real")) << "the target was never taken";
    } else {
        ASSERT_TRUE(target->WaitForLine("press Next real", before, 15s))
            << "last caption: " << session.Caption();
    }
    const XWindow window = target->Window();
    session.User().RequestClose(window);
    ASSERT_TRUE(session.WaitFor([&] { return !session.User().Viewable(window); }, 3s));
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();

    ASSERT_NO_FATAL_FAILURE(ExpectRunEndedAtFailedFrame(dir + "/layer", before + 1));
    ExpectFramesIntact(dir, before);
    CloseAndExpectCleanExit();
}

INSTANTIATE_TEST_SUITE_P(Faults, TargetCloseTest,
                         ::testing::Values(TargetClose{"BeforeTheFirstFrame", 0},
                                           TargetClose{"AfterTheSecondFrame", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window that is clicked and closed again before the next poll is never taken: the wait
// goes on, and the next window the user clicks onto is the target.
TEST_F(FaultsTest, AWindowClosedBetweenTwoPollsLeavesTheWaitGoingOn) {
    const std::string dir = MakeFramesDir();
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--titles", "Short-lived"}));
    AppSettings settings = GrabClientArea({}, 20, 20, 100, 100);
    settings.imgType = 1;
    settings.pause = 200;
    settings.imgBase = dir + "/layer";
    ASSERT_NO_FATAL_FAILURE(Launch(settings));

    StartRun(); // the first poll comes a second after Start
    const XWindow first = target->Window();
    session.User().RequestClose(first);
    ASSERT_TRUE(session.WaitFor([&] { return !session.User().Viewable(first); }, 800ms))
        << "the window did not close before the first poll";
    // Two polls (one a second) with nothing to take.
    std::this_thread::sleep_for(2200ms);
    EXPECT_EQ(session.CaptionChanges(), runStart);
    EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{});
    EXPECT_TRUE(session.Process().Running());

    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3"}));
    session.User().ClickAt(targetClient.x + kTargetW / 2, targetClient.y + kTargetH / 2);
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_EQ(PageDownsReceived(), 3);
    ExpectFramesIntact(dir, 3);
    CloseAndExpectCleanExit();
}

// The X server dies mid-run: the program ends at once, with the settings it holds in memory
// saved (a pause changed in the dialog, which normally reaches the file only at exit), every
// frame it had saved complete, and no temporary file anywhere.
TEST_F(FaultsTest, LosingTheXServerMidRunSavesTheSettingsAndEnds) {
    const std::string dir = MakeFramesDir();
    ASSERT_NO_FATAL_FAILURE(LaunchForRun(dir + "/layer", 300));
    ASSERT_NO_FATAL_FAILURE(SetThroughDialog(IDC_PAUSE, "301"));
    ASSERT_EQ(session.ReadConfig()["m_nPause"], "300");

    StartRun();
    ASSERT_TRUE(WaitForFile(FrameNames(dir + "/layer", 2, 2, ".bmp")[0]))
        << "last caption: " << session.Caption();
    session.StopServer();

    const auto status = session.WaitExit(10s);
    ASSERT_TRUE(status) << "the program outlived its display";
    EXPECT_EQ(*status, 1);
    EXPECT_NE(session.ProgramOutput().find("connection to the X display was lost"),
              std::string::npos)
        << session.ProgramOutput();
    // The whole record, with the pause from the dialog.
    const auto lines = session.ConfigLines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "[Main]");
    EXPECT_EQ(session.ReadConfig()["m_nPause"], "301");
    EXPECT_EQ(EntriesOf(session.AppDir()), (std::vector<std::string>{"config.txt", "layercopier"}));
    const int saved = static_cast<int>(EntriesOf(dir).size());
    EXPECT_GE(saved, 2);
    ExpectFramesIntact(dir, saved);
}

// Answers the program's message boxes with Enter from a connection of its own, so that the
// test can wait for something else meanwhile (a launch that shows a box first). Each showing
// of a box counts once, however many Enters a busy machine needs before it goes.
class BoxAnswerer {
public:
    explicit BoxAnswerer(const std::string& display)
        : m_thread([this, display] {
              DesktopUser user(display);
              bool counted = false;
              while (!m_stop && user.Ok()) {
                  const XWindow box = user.FindWindow("layercopier");
                  if (box == 0 || !user.Viewable(box)) {
                      counted = false;
                  } else {
                      // Counted first: the program may end at once on the answer.
                      if (!counted) {
                          ++m_answered;
                          counted = true;
                      }
                      user.Key("Return");
                      for (int i = 0; i < 100 && user.Viewable(box); ++i) {
                          std::this_thread::sleep_for(20ms);
                      }
                  }
                  std::this_thread::sleep_for(20ms);
              }
          }) {}
    ~BoxAnswerer() {
        m_stop = true;
        m_thread.join();
    }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    int Answered() const { return m_answered; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::thread m_thread;
};

// A settings file that cannot be read is not one the program may overwrite: it starts with
// the defaults, says at start and at exit that it could not save them, and leaves the file be.
struct UnreadableSettings {
    const char* name;
    void (*make)(const std::string& path);
};

void PrintTo(const UnreadableSettings& param, std::ostream* out) {
    *out << param.name;
}

const UnreadableSettings kUnreadableSettings[] = {
    {"ADirectory", [](const std::string& path) { std::filesystem::create_directory(path); }},
    // Larger than any settings file: not read at all.
    {"AHugeFile",
     [](const std::string& path) {
         std::ofstream out(path, std::ios::binary);
         const std::string block(1 << 20, 'x');
         for (int i = 0; i < 65; ++i) {
             out << block;
         }
     }},
};

class UnreadableSettingsTest : public FaultsTest,
                               public ::testing::WithParamInterface<UnreadableSettings> {};

TEST_P(UnreadableSettingsTest, StartsWithDefaultsReportsAndLeavesTheFileBe) {
    const std::string path = session.ConfigPath();
    GetParam().make(path);
    const auto sizeBefore = std::filesystem::is_regular_file(path)
                                ? std::filesystem::file_size(path)
                                : std::uintmax_t{0};

    BoxAnswerer answerer(session.Server().DisplayName());
    ASSERT_TRUE(session.Launch()) << session.LaunchError();
    EXPECT_EQ(answerer.Answered(), 1) << "no message box at start";
    EXPECT_EQ(session.MainGeometry().x, 300) << "not the defaults";
    CloseAndExpectCleanExit();
    EXPECT_EQ(answerer.Answered(), 2) << "no message box at exit";

    EXPECT_EQ(std::filesystem::is_regular_file(path) ? std::filesystem::file_size(path)
                                                     : std::uintmax_t{0},
              sizeBefore);
    EXPECT_EQ(std::filesystem::is_directory(path), std::string(GetParam().name) == "ADirectory");
    EXPECT_EQ(EntriesOf(session.AppDir()), (std::vector<std::string>{"config.txt", "layercopier"}));
}

INSTANTIATE_TEST_SUITE_P(Faults, UnreadableSettingsTest, ::testing::ValuesIn(kUnreadableSettings),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder that turned read-only under the program: it runs with what it read, and the save at
// exit fails with a message, leaving the old file as it was.
TEST_F(FaultsTest, SettingsOnAReadOnlyFileSystemAreReportedAtExit) {
    TmpfsMount folder(session.AppDir(), "size=64m");
    if (!folder.Error().empty()) {
        GTEST_SKIP() << "no file system of our own: " << folder.Error();
    }
    // The mount hides the session's copy of the program: put it there again.
    std::filesystem::copy_file(AppSession::ProgramUnderTest(LC_BUILD_DIR),
                               session.AppDir() + "/layercopier");
    AppSettings settings;
    settings.imgBase = session.Folder() / "frames";
    settings.dlgX = 350;
    session.WriteConfig(settings.Text());
    const std::string before = ReadWholeFile(session.ConfigPath());
    ASSERT_TRUE(folder.MakeReadOnly()) << std::strerror(errno);

    BoxAnswerer answerer(session.Server().DisplayName());
    ASSERT_TRUE(session.Launch()) << session.LaunchError();
    EXPECT_EQ(session.MainGeometry().x, 350);
    EXPECT_EQ(answerer.Answered(), 0);
    // Collapsing changes the record, so the save at exit has something to write.
    session.User().DoubleClickAt(350 + CaptionPoint().x, CaptionPoint().y);
    ASSERT_TRUE(session.WaitFor([&] { return session.MainGeometry().h == kCaptionHeight; }, 3s));
    CloseAndExpectCleanExit();
    EXPECT_EQ(answerer.Answered(), 1) << "the failed save was not reported";
    EXPECT_EQ(ReadWholeFile(session.ConfigPath()), before);
}

// Bytes that are no settings file at all: nothing in them is a setting, so the program starts
// with the defaults and adds its section after them, keeping what it did not understand.
TEST_F(FaultsTest, GarbageSettingsGiveTheDefaults) {
    std::mt19937 random(20261215);
    std::string garbage(4096, '\0');
    for (char& c : garbage) {
        c = static_cast<char>(random());
    }
    session.WriteConfig(garbage);

    ASSERT_TRUE(session.Launch()) << session.LaunchError();
    EXPECT_EQ(session.MainGeometry().x, 300);
    const std::string text = ReadWholeFile(session.ConfigPath());
    ASSERT_EQ(text.substr(0, garbage.size()), garbage);
    EXPECT_NE(text.find("\n[Main]\nm_nImgType=2\nm_nJpgQuality=100\nm_nX=6\n", garbage.size()),
              std::string::npos)
        << text.substr(garbage.size());
    CloseAndExpectCleanExit();
}

} // namespace
} // namespace e2e
