// Whole capture runs of the real program on a headless sway against the Wayland sample target,
// compared file for file with the same runs on X11 (Xvfb without a window manager, where the
// target's outer corner is its client corner, as on sway with the border off).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../e2e/X11ReferenceRun.h"
#include "SwaySession.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kTargetW = e2e::kTargetW;
constexpr int kTargetH = e2e::kTargetH;

struct RunCase {
    const char* name;
    int imgType;
    std::vector<std::string> targetArgs;
    std::string laterLines;
    int autoPause = 0;
    int pause = 200;
    // The X11 sample target, under XWayland, instead of the Wayland one.
    bool x11Target = false;
    // On a second output, right of the first, rather than on the first.
    bool secondOutput = false;
};

// Test names and failures show the case by its name.
void PrintTo(const RunCase& run, std::ostream* out) {
    *out << run.name;
}

// The rectangle: part of the target's client area, the marker box of every layer inside.
AppSettings SettingsFor(const RunCase& run, const std::string& imgBase) {
    AppSettings settings;
    settings.imgType = run.imgType;
    settings.x = 3;
    settings.y = 2;
    settings.w = 300;
    settings.h = 200;
    settings.pause = run.pause;
    settings.autoPause = run.autoPause;
    settings.laterLines = run.laterLines;
    settings.imgBase = imgBase;
    // Our main window clear of the target (on X11; sway places it itself).
    settings.dlgX = 600;
    return settings;
}

std::vector<std::string> TargetArgs(const RunCase& run) {
    std::vector<std::string> args = run.targetArgs;
    args.insert(args.end(), {"--size", std::to_string(kTargetW) + "x" + std::to_string(kTargetH)});
    return args;
}

class SwayRunTest : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override {
        if (const std::string why = SwaySession::Unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        SwaySession::Options options;
        options.xwayland = true;
        // As on X11 without a window manager: the target's outer corner is its client corner.
        options.config = "for_window [app_id=\"sample-target\"] border none\n"
                         "for_window [class=\"SampleTarget\"] border none";
        if (OnSecondOutput()) {
            options.second =
                SwaySession::Options::Output{options.width, options.height, options.width, 0, 1};
            clickExtent = {std::to_string(2 * options.width), std::to_string(options.height)};
            targetX = options.width + 300;
        }
        sway = std::make_unique<SwaySession>(options);
        ASSERT_EQ(sway->Error(), "");
        appDir = folder / "app";
        fs::create_directories(appDir);
        fs::copy_file(AppSession::ProgramUnderTest(LC_BUILD_DIR), appDir + "/layercopier");
        for (const std::string& dir : {folder.Path(), appDir}) {
            sway->ShareFolder(dir);
        }
    }

    virtual bool OnSecondOutput() const { return GetParam().secondOutput; }

    void TearDown() override {
        program.Stop();
        target.reset();
        sway.reset();
    }

    std::vector<std::string> Environment() const {
        std::vector<std::string> env = sway->Environment();
        env.push_back("HOME=" + folder.Path());
        return env;
    }

    // Runs a program of the session as sway's user and waits for it to end.
    bool RunTool(std::vector<std::string> argv) {
        std::vector<std::string> words = sway->Launcher();
        words.insert(words.end(), argv.begin(), argv.end());
        ChildProcess tool(words, Environment());
        const auto status = tool.Wait(10s);
        return status && *status == 0;
    }

    // A click at x, y of the layout through sway-click.
    bool Click(int x, int y) {
        std::vector<std::string> argv = {std::string(LC_BUILD_DIR) + "/sway-click",
                                         std::to_string(x), std::to_string(y)};
        argv.insert(argv.end(), clickExtent.begin(), clickExtent.end());
        return RunTool(argv);
    }

    std::optional<SwaySession::View> WaitViewNamed(const std::string& name) {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto view = sway->FindViewByName(name)) {
                return view;
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    // The view of our main window, by its title, once the program shows it.
    std::optional<SwaySession::View> WaitMainWindow() { return WaitViewNamed(AppSession::kTitle); }

    // The main window's title (its caption) by the view's id; empty when it is gone.
    std::string Caption(std::int64_t id) const {
        const auto view = sway->FindViewById(id);
        return view ? view->name : std::string();
    }

    bool WaitCaption(std::int64_t id, const std::function<bool(const std::string&)>& wanted,
                     std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (wanted(Caption(id))) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    std::map<std::string, std::string> RunOnSway(const RunCase& run) {
        const std::string frames = PrepareProgram(SettingsFor(run, folder / "frames/layer"));
        SampleTargetProcess::Launch launch;
        launch.launcher = sway->Launcher();
        launch.environment = Environment();
        target = std::make_unique<SampleTargetProcess>(
            std::string(LC_BUILD_DIR) + "/sample-target-wayland",
            "LC_UNUSED=", folder / "target.log", TargetArgs(run), launch);
        EXPECT_TRUE(target->WaitReady());
        const auto targetView = sway->WaitForView(target->Process().Pid());
        EXPECT_TRUE(targetView);
        if (!targetView) {
            return {};
        }
        // Apart from our main window, which the screen grab would take in.
        EXPECT_TRUE(sway->Command("[con_id=" + std::to_string(targetView->id) +
                                  "] move absolute position " + std::to_string(targetX) + " 300"));
        const auto placed = sway->FindViewById(targetView->id);
        if (!placed || !RunProgram(placed->x + kTargetW / 2, placed->y + kTargetH / 2)) {
            return {};
        }
        return e2e::FilesIn(frames);
    }

    // The frames folder and the program's config.txt with these settings; the folder.
    std::string PrepareProgram(const AppSettings& settings) {
        const std::string frames = folder / "frames";
        fs::create_directories(frames);
        sway->ShareFolder(frames);
        std::ofstream(appDir + "/config.txt") << settings.Text();
        sway->ShareFolder(appDir + "/config.txt");
        return frames;
    }

    // Starts the program, clicks Start! and then the target at (x, y) of the layout, and waits
    // until the run has ended.
    bool RunProgram(int targetX, int targetY) {
        std::vector<std::string> words = sway->Launcher();
        words.push_back(appDir + "/layercopier");
        program = ChildProcess(words, Environment(), -1, folder / "program.out", appDir);
        const auto main = WaitMainWindow();
        EXPECT_TRUE(main) << ReadWholeFile(folder / "program.out");
        if (!main) {
            return false;
        }
        EXPECT_TRUE(sway->Command("[con_id=" + std::to_string(main->id) + "] move position 0 0"));
        const auto placedMain = sway->FindViewById(main->id);
        if (!placedMain) {
            return false;
        }
        // A click on Start! through a virtual pointer (the headless seat has none), then one
        // onto the target. The main window is undecorated: its view is the window.
        const e2e::Point start = e2e::MainButton(IDC_START);
        EXPECT_TRUE(Click(placedMain->x + start.x, placedMain->y + start.y));
        EXPECT_TRUE(Click(targetX, targetY));
        // The caption tells the frames while the run goes, and the title again at its end.
        const bool started = WaitCaption(
            main->id, [](const std::string& caption) { return caption != AppSession::kTitle; },
            10s);
        EXPECT_TRUE(started) << "the run did not start: " << ReadWholeFile(folder / "program.out");
        const bool ended = started && WaitCaption(main->id, e2e::EndOfRunCaption, 30s);
        EXPECT_TRUE(ended) << "the run did not end: " << Caption(main->id);
        return ended;
    }

    TempDir folder;
    std::string appDir;
    // Where the target goes, and the layout's size for sway-click when there are two outputs.
    int targetX = 500;
    std::vector<std::string> clickExtent;
    std::unique_ptr<SwaySession> sway;
    std::unique_ptr<SampleTargetProcess> target;
    ChildProcess program;
};

TEST_P(SwayRunTest, GivesTheFramesOfTheSameRunOnX11) {
    const RunCase& run = GetParam();
    const std::map<std::string, std::string> onSway = RunOnSway(run);
    const std::map<std::string, std::string> onX11 = e2e::RunOnX11(
        TargetArgs(run), [&run](const std::string& imgBase) { return SettingsFor(run, imgBase); });
    e2e::ExpectSameFrames(onSway, onX11, "sway");
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SwayRunTest,
    ::testing::Values(
        RunCase{"Bmp", 1, {"--layers", "4"}, ""}, RunCase{"Jpeg", 2, {"--layers", "3"}, ""},
        RunCase{"Png", 3, {"--layers", "3"}, ""},
        // An X11 target under XWayland goes through sway the same way.
        RunCase{"X11TargetUnderXWayland", 1, {"--layers", "3"}, "", 0, 200, true},
        // A target on the second of two outputs.
        RunCase{"OnTheSecondOutput", 1, {"--layers", "3"}, "", 0, 200, false, true},
        // The wrap check: a viewer that comes back to its first layer.
        RunCase{"Wrap", 3, {"--layers", "3", "--wrap"}, ""},
        // The picture rule, on a target whose title never changes.
        RunCase{"PictureRule", 1, {"--layers", "3", "--static-title"}, "m_nStopRule=1\n"},
        // Auto pause against a target that draws well after its title changes:
        // the pause is only the longest wait, which auto pause ends once the
        // layer is drawn and has settled. (A longest wait shorter than the
        // target takes to react ends the run by the title on a busy machine.)
        RunCase{"AutoPause", 1, {"--layers", "3", "--draw-delay", "400"}, "", 1, 2000}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });
} // namespace

namespace {
// A real Wayland viewer from Debian: swayimg, which steps through its files with Home and Page
// Down and names the file in its title.
class SwayViewerTest : public SwayRunTest {
    bool OnSecondOutput() const override { return false; }
};

TEST_F(SwayViewerTest, SwayimgGivesOneFramePerImage) {
    const std::vector<sample_target::Rgb> colours = {{0xFF, 0, 0}, {0, 0xFF, 0}, {0, 0, 0xFF}};
    std::vector<std::string> args = {"swayimg"};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // A 64 x 48 BMP of one colour: what swayimg shows in the middle of its window.
        const std::string path = folder / ("image" + std::to_string(i + 1) + ".bmp");
        std::string bmp = {'B', 'M'};
        const auto put32 = [&bmp](std::uint32_t v) {
            for (int b = 0; b < 4; ++b) {
                bmp += static_cast<char>((v >> (8 * b)) & 0xFF);
            }
        };
        put32(54 + 64 * 48 * 3);
        put32(0);
        put32(54);
        put32(40);
        put32(64);
        put32(48);
        put32(1 | (24u << 16));
        for (int k = 0; k < 6; ++k) {
            put32(0);
        }
        for (int p = 0; p < 64 * 48; ++p) {
            bmp += static_cast<char>(colours[i].b);
            bmp += static_cast<char>(colours[i].g);
            bmp += static_cast<char>(colours[i].r);
        }
        std::ofstream(path, std::ios::binary) << bmp;
        sway->ShareFolder(path);
        args.push_back(path);
    }
    std::vector<std::string> words = sway->Launcher();
    words.insert(words.end(), args.begin(), args.end());
    ChildProcess viewer(words, Environment(), -1, folder / "swayimg.out");
    const auto view = sway->WaitForView(viewer.Pid());
    ASSERT_TRUE(view) << ReadWholeFile(folder / "swayimg.out");

    // A 20 x 20 square in the middle of the window, from its outer corner (title bar on top).
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 300;
    settings.w = 20;
    settings.h = 20;
    settings.x = view->w / 2 - 10;
    settings.y = view->decoHeight + view->h / 2 - 10;
    settings.imgBase = folder / "frames/layer";
    const std::string frames = PrepareProgram(settings);
    ASSERT_TRUE(RunProgram(view->x + view->w / 2, view->y + view->h / 2));

    const std::vector<std::string> names = e2e::FrameNames("layer", 1, 3, ".bmp");
    ASSERT_EQ(e2e::EntriesOf(frames), names);
    // Home shows the first file; Page Down steps through the others in swayimg's own order
    // until the first comes back, and each frame is one image whole.
    std::vector<sample_target::Rgb> shown;
    for (const std::string& name : names) {
        const auto bitmap = e2e::ReadBmp(frames + "/" + name);
        ASSERT_TRUE(bitmap && bitmap->width == 20 && bitmap->height == 20) << name;
        for (const sample_target::Rgb& pixel : bitmap->pixels) {
            ASSERT_EQ(pixel, bitmap->pixels[0]) << name;
        }
        shown.push_back(bitmap->pixels[0]);
    }
    EXPECT_EQ(shown[0], colours[0]);
    EXPECT_TRUE(std::is_permutation(shown.begin(), shown.end(), colours.begin()));
    viewer.Stop();
}
} // namespace
