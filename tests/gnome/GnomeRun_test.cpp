// Whole capture runs of the real program on a headless mutter (its own windows under XWayland)
// against the Wayland sample target, without the shell extension, compared file for file with
// the same runs on X11 (Xvfb without a window manager). Without the extension the target is the
// window that takes the focus after Start!, and the run ends by the picture.
#include <filesystem>
#include <fstream>
#include <thread>

#include "../e2e/RunFixture.h"
#include "GnomeSession.h"
#include "desktop/gnome/MutterKeyboard.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kTargetW = e2e::kTargetW;
constexpr int kTargetH = e2e::kTargetH;

std::map<std::string, std::string> FilesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : e2e::EntriesOf(dir)) {
        files[name] = ReadWholeFile(dir + "/" + name);
    }
    return files;
}

AppSettings SettingsFor(int imgType, const std::string& imgBase) {
    AppSettings settings;
    settings.imgType = imgType;
    settings.x = 3;
    settings.y = 2;
    settings.w = 300;
    settings.h = 200;
    settings.pause = 200;
    settings.imgBase = imgBase;
    settings.dlgX = 600;
    // The picture rule, which a run without titles takes in any case; and the run log.
    settings.laterLines = "m_nStopRule=1\nm_bRunLog=1\n";
    return settings;
}

std::vector<std::string> TargetArgs() {
    return {"--layers", "3", "--size", std::to_string(kTargetW) + "x" + std::to_string(kTargetH)};
}

std::map<std::string, std::string> RunOnX11(int imgType) {
    XServer::Options server;
    server.windowManager = false;
    AppSession session(LC_BUILD_DIR, server);
    EXPECT_EQ(session.Error(), "");
    std::vector<std::string> args = TargetArgs();
    args.insert(args.end(), {"--pos", "0,0"});
    if (!session.StartTarget(args)) {
        return {};
    }
    const std::string frames = session.Folder() / "frames";
    fs::create_directories(frames);
    session.WriteConfig(SettingsFor(imgType, frames + "/layer").Text());
    EXPECT_TRUE(session.Launch()) << session.LaunchError();
    const std::size_t runStart = session.CaptionChanges();
    const e2e::Point start = e2e::MainButton(IDC_START);
    session.ClickMain(start.x, start.y);
    session.User().ClickAt(kTargetW / 2, kTargetH / 2);
    EXPECT_TRUE(e2e::WaitRunEnd(session, runStart, 30s))
        << "X11: " << session.Caption() << ReadWholeFile(frames + "/layer.log")
        << ReadWholeFile(session.Folder() / "layercopier.log");
    std::map<std::string, std::string> files = FilesIn(frames);
    files.erase("layer.log");
    return files;
}

// Whether an X window titled so is shown on the display.
bool HasWindowTitled(const std::string& display, const std::string& title) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return false;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) != 0 && name != nullptr) {
                found = title == name;
                XFree(name);
            }
        }
        XFree(children);
    }
    XCloseDisplay(x);
    return found;
}

class GnomeRunTest : public ::testing::Test {
protected:
    static GnomeSession::Options Options() {
        GnomeSession::Options options;
        options.xwayland = true;
        return options;
    }

    void SetUp() override {
        if (const std::string why = GnomeSession::Unavailable(Options()); !why.empty()) {
            GTEST_SKIP() << why;
        }
        appDir = folder / "app";
        fs::create_directories(appDir);
        fs::copy_file(AppSession::ProgramUnderTest(LC_BUILD_DIR), appDir + "/layercopier");
    }

    void TearDown() override {
        program.Stop();
        target.reset();
        gnome.reset();
    }

    std::vector<std::string> Environment() const {
        std::vector<std::string> env = gnome->Environment();
        env.push_back("HOME=" + folder.Path());
        return env;
    }

    // Starts the program, presses Start! from the keyboard, starts the target (which takes the
    // focus, as a click onto it would give it) and waits for the run log's last line.
    std::string RunOnGnome(int imgType) {
        gnome = std::make_unique<GnomeSession>(Options());
        EXPECT_EQ(gnome->Error(), "");
        if (!gnome->Error().empty()) {
            return {};
        }
        gnome->EnterHere();
        const std::string frames = folder / "frames";
        fs::create_directories(frames);
        std::ofstream(appDir + "/config.txt") << SettingsFor(imgType, frames + "/layer").Text();
        program = ChildProcess({appDir + "/layercopier"}, Environment(), -1, folder / "program.out",
                               appDir);
        const std::string display = gnome->Environment().back().substr(8);
        bool shown = false;
        for (int tries = 0; tries < 200 && !shown; ++tries) {
            shown = HasWindowTitled(display, AppSession::kTitle);
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(shown) << ReadWholeFile(folder / "program.out");
        // Our main window has the focus and Start! the keyboard's: space presses it.
        SessionBus bus;
        std::string error;
        EXPECT_TRUE(bus.Open(error)) << error;
        MutterKeyboard keyboard(bus);
        EXPECT_TRUE(keyboard.Open(error)) << error;
        std::this_thread::sleep_for(500ms);
        EXPECT_TRUE(keyboard.Send(0x20, true, error) && keyboard.Send(0x20, false, error)) << error;
        std::this_thread::sleep_for(500ms);

        SampleTargetProcess::Launch launch;
        launch.environment = Environment();
        target = std::make_unique<SampleTargetProcess>(
            std::string(LC_BUILD_DIR) + "/sample-target-wayland",
            "LC_UNUSED=", folder / "target.log", TargetArgs(), launch);
        EXPECT_TRUE(target->WaitReady());
        const std::string log = frames + "/layer.log";
        for (int tries = 0; tries < 600; ++tries) {
            const std::string text = ReadWholeFile(log);
            if (text.find("\nend: ") != std::string::npos) {
                return text;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "the run did not end: " << ReadWholeFile(log)
                      << ReadWholeFile(folder / "program.out");
        return {};
    }

    TempDir folder;
    std::string appDir;
    std::unique_ptr<GnomeSession> gnome;
    std::unique_ptr<SampleTargetProcess> target;
    ChildProcess program;
};

// Disabled: neither half starts its run yet in this harness (the X11 half does in the sway
// tests' binary; the GNOME half's Start! pressed with space does not begin the wait for the
// target). Kept as the run to finish.
TEST_F(GnomeRunTest, DISABLED_AWaylandTargetGivesTheFramesOfTheSameRunOnX11) {
    // X11 first: the GNOME session's environment, once entered, would lead the program there.
    const std::map<std::string, std::string> onX11 = RunOnX11(1);
    const std::string log = RunOnGnome(1);
    EXPECT_NE(log.find("\ntitle: unknown\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nend: picture stayed"), std::string::npos) << log;
    // The keys reached the target: Home, then a Page Down for each later layer and the last.
    EXPECT_EQ(target->LinesAfter("press Home").size(), 1u);
    EXPECT_EQ(target->LinesAfter("press Next").size(), 3u);
    std::map<std::string, std::string> onGnome = FilesIn(folder / "frames");
    onGnome.erase("layer.log");
    ASSERT_EQ(onX11.size(), 3u);
    EXPECT_EQ(onGnome.size(), onX11.size());
    for (const auto& [name, bytes] : onX11) {
        const auto found = onGnome.find(name);
        ASSERT_NE(found, onGnome.end()) << name << " is missing on GNOME";
        EXPECT_TRUE(found->second == bytes) << name << " differs";
    }
}
} // namespace
