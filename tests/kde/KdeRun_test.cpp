// Whole capture runs of the real program on a headless KWin against the Wayland sample target,
// compared file for file with the same runs on X11 (Xvfb without a window manager, where the
// target's outer corner is its client corner, as on KWin without a decoration plugin).
#include <filesystem>
#include <fstream>
#include <thread>

#include "../e2e/X11ReferenceRun.h"
#include "KWinSession.h"
#include "desktop/kde/KdeDesktop.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct RunCase {
    const char* name;
    std::vector<std::string> targetArgs;
    std::string laterLines;
    // What the target logs of the first key, when the case checks it.
    const char* firstKeyLine = nullptr;
    int autoPause = 0;
    int pause = 200;
};

void PrintTo(const RunCase& run, std::ostream* out) {
    *out << run.name;
}

// A BMP of part of the target's client area, the marker box of every layer inside.
AppSettings SettingsFor(const RunCase& run, const std::string& imgBase) {
    AppSettings settings;
    settings.imgType = 1;
    settings.x = 3;
    settings.y = 2;
    settings.w = 300;
    settings.h = 200;
    settings.pause = run.pause;
    settings.autoPause = run.autoPause;
    settings.laterLines = run.laterLines;
    settings.imgBase = imgBase;
    settings.dlgX = 600;
    return settings;
}

std::vector<std::string> TargetArgs(const RunCase& run) {
    std::vector<std::string> args = run.targetArgs;
    args.insert(args.end(),
                {"--size", std::to_string(e2e::kTargetW) + "x" + std::to_string(e2e::kTargetH)});
    return args;
}

class KdeRunTest : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override {
        if (const std::string why = KWinSession::Unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
    }

    // KWin, the program beside its config.txt, and the test's own view of KWin. After the X11
    // run: this process's environment then leads to KWin, which the X11 run must not see.
    void StartKWin() {
        kwin = std::make_unique<KWinSession>(KWinSession::Options{});
        ASSERT_EQ(kwin->Error(), "");
        appDir = folder / "app";
        fs::create_directories(appDir);
        fs::copy_file(AppSession::ProgramUnderTest(LC_BUILD_DIR), appDir + "/layercopier");
        // The test's own view of KWin: to find windows and click them.
        kwin->EnterHere();
        desktop = std::make_unique<KdeDesktop>(
            [](int, std::function<void()>) { return std::shared_ptr<void>(); },
            [](std::uint64_t) { return false; });
        std::string error;
        ASSERT_TRUE(desktop->Open(error)) << error;
    }

    void TearDown() override {
        program.Stop();
        target.reset();
        desktop.reset();
        kwin.reset();
    }

    std::vector<std::string> Environment() const {
        std::vector<std::string> env = kwin->Environment();
        env.push_back("HOME=" + folder.Path());
        return env;
    }

    // The window whose title or pid matches, once KWin reports it.
    std::optional<KWinWindow> WaitWindow(const std::function<bool(const KWinWindow&)>& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<ListedWindow> windows;
            std::string error;
            if (desktop->ListWindows(windows, error)) {
                for (const ListedWindow& listed : windows) {
                    const auto window = desktop->FindWindow(listed.id);
                    if (window && wanted(*window)) {
                        return window;
                    }
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    bool WaitCaption(WindowId id, const std::function<bool(const std::string&)>& wanted,
                     std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (wanted(desktop->GetWindowText(id))) {
                return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The window's pixels, to tell whether it changed; empty when the grab failed.
    std::string Pixels(WindowId id, const KWinWindow& window) {
        ScreenBitmap frame;
        std::string error;
        if (!desktop->GrabWindowPixels(id, 0, 0, window.width, window.height, frame, error)) {
            return {};
        }
        std::string bytes;
        for (int y = 0; y < frame.height; ++y) {
            bytes.append(reinterpret_cast<const char*>(frame.Row(y)),
                         static_cast<std::size_t>(frame.width) * 4);
        }
        return bytes;
    }

    void Click(int x, int y) {
        std::string error;
        EXPECT_TRUE(desktop->FakeInput().Click(x, y, error)) << error;
    }

    std::map<std::string, std::string> RunOnKde(const RunCase& run) {
        const std::string frames = folder / "frames";
        fs::create_directories(frames);
        std::ofstream(appDir + "/config.txt") << SettingsFor(run, frames + "/layer").Text();
        SampleTargetProcess::Launch launch;
        launch.environment = Environment();
        target = std::make_unique<SampleTargetProcess>(
            std::string(LC_BUILD_DIR) + "/sample-target-wayland",
            "LC_UNUSED=", folder / "target.log", TargetArgs(run), launch);
        EXPECT_TRUE(target->WaitReady());
        const int targetPid = target->Process().Pid();
        const auto targetWindow =
            WaitWindow([targetPid](const KWinWindow& w) { return w.pid == targetPid; });
        EXPECT_TRUE(targetWindow);

        program = ChildProcess({appDir + "/layercopier"}, Environment(), -1, folder / "program.out",
                               appDir);
        const auto main =
            WaitWindow([](const KWinWindow& w) { return w.caption == AppSession::kTitle; });
        EXPECT_TRUE(main) << ReadWholeFile(folder / "program.out");
        if (!targetWindow || !main) {
            return {};
        }
        const WindowId mainId = desktop->IdOf(*main);
        // Start! on our main window, then the target: the click gives it the focus. Our window
        // is an XWayland window without decoration here: its frame is its client area.
        const e2e::Point start = e2e::MainButton(IDC_START);
        // Again until the main window shows that it took the click in (the button's label
        // changes): a window KWin has just mapped may not take the first one.
        const std::string idle = Pixels(mainId, *main);
        bool waiting = false;
        for (int click = 0; click < 3 && !waiting; ++click) {
            Click(main->x + start.x, main->y + start.y);
            for (int i = 0; i < 100 && !waiting; ++i) {
                std::this_thread::sleep_for(20ms);
                waiting = Pixels(mainId, *main) != idle;
            }
        }
        EXPECT_TRUE(waiting) << "Start! did not take the click";
        const auto placed = desktop->FindWindow(desktop->IdOf(*targetWindow));
        if (!placed) {
            return {};
        }
        // Onto the target, off our main window, which KWin may have placed over it; again when
        // the click came before the program had taken Start! in.
        const int clickX = placed->x + (main->x >= placed->x + 20 ? 10 : placed->width - 10);
        bool started = false;
        for (int click = 0; click < 3 && !started; ++click) {
            Click(clickX, placed->y + placed->height - 10);
            started = WaitCaption(
                mainId, [](const std::string& caption) { return caption != AppSession::kTitle; },
                5s);
        }
        EXPECT_TRUE(started) << "the run did not start: " << ReadWholeFile(folder / "program.out");
        const bool ended = WaitCaption(mainId, e2e::EndOfRunCaption, 30s);
        EXPECT_TRUE(ended) << "the run did not end: " << desktop->GetWindowText(mainId) << "\n"
                           << ReadWholeFile(folder / "program.out");
        return ended ? e2e::FilesIn(frames) : std::map<std::string, std::string>{};
    }

    TempDir folder;
    std::string appDir;
    std::unique_ptr<KWinSession> kwin;
    std::unique_ptr<KdeDesktop> desktop;
    std::unique_ptr<SampleTargetProcess> target;
    ChildProcess program;
};

TEST_P(KdeRunTest, GivesTheFramesOfTheSameRunOnX11) {
    const RunCase& run = GetParam();
    const std::map<std::string, std::string> onX11 = e2e::RunOnX11(
        TargetArgs(run), [&run](const std::string& imgBase) { return SettingsFor(run, imgBase); });
    ASSERT_NO_FATAL_FAILURE(StartKWin());
    const std::map<std::string, std::string> onKde = RunOnKde(run);
    e2e::ExpectSameFrames(onKde, onX11, "KDE");
    if (run.firstKeyLine != nullptr) {
        // The chord arrived whole, Control held around Home, not Home alone.
        EXPECT_TRUE(target->WaitForLine(run.firstKeyLine, 1, 1s));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, KdeRunTest,
    ::testing::Values(
        RunCase{"Pages", {"--layers", "4"}, ""},
        // The wrap check: a viewer that comes back to its first layer.
        RunCase{"Wrap", {"--layers", "3", "--wrap"}, ""},
        // The picture rule, on a target whose title never changes.
        RunCase{"PictureRule", {"--layers", "3", "--static-title"}, "m_nStopRule=1\n"},
        // A chord as the first key.
        // Auto pause against a target that draws well after its title changes: the pause is
        // only the longest wait, which auto pause ends once the layer is drawn and has settled.
        // (A longest wait shorter than the target takes to react ends the run by the title on
        // a busy machine.)
        RunCase{"AutoPause", {"--layers", "3", "--draw-delay", "400"}, "", nullptr, 1, 2000},
        RunCase{"Chord", {"--layers", "3"}, "m_sFirstKey=ctrl+Home\n", "press Home real mods 0x4"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });
} // namespace
