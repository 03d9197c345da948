// What the tests of the Windows build share: layercopier.exe in a fresh folder, the Win32
// sample target, both under Wine on an X server of the test's own, driven with real clicks and
// keys through XTEST (Wine ignores synthetic X events). Controls are clicked where Win32 laid
// them out (window-layout.exe), not where dialog units would put them, since Wine's base units
// differ from the classic ones.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "WineSession.h"
#include "res/resource.h"
#include "tests/e2e/RunFixture.h"
#include "ui/Wnd.h" // IDOK

namespace wine_e2e {

using namespace std::chrono_literals;
using e2e::kTargetH;
using e2e::kTargetW;

// How long Wine may take, on a busy machine, to start a program or to show what a click did.
// Every wait ends as soon as its condition holds: the figure costs nothing when Wine is quick.
inline constexpr auto kSlowWine = 30s;

inline const std::string& WinBuild() {
    static const std::string dir = wine::WinBuildDir(LC_WIN_BUILD_DIR);
    return dir;
}

// One prefix for the tests of this build, apart from the one the unit tests run in: every test
// ends its Wine server, and with it every process in the prefix.
inline const wine::Prefix& TestPrefix() {
    static const wine::Prefix prefix(std::string(LC_BUILD_DIR) + "/wineprefix-e2e", LC_SOURCE_DIR);
    return prefix;
}

// Ends the test's Wine processes last, after the session has stopped its own.
struct WineServerStopper {
    explicit WineServerStopper(const wine::Prefix& prefix) : prefix(prefix) {}
    WineServerStopper(const WineServerStopper&) = delete;
    WineServerStopper& operator=(const WineServerStopper&) = delete;
    ~WineServerStopper() { prefix.StopServer(); }
    const wine::Prefix& prefix;
};

class WineTest : public ::testing::Test {
protected:
    // prefix: where the programs run; a test that needs another display setting names its own.
    explicit WineTest(const wine::Prefix& prefix = TestPrefix())
        : prefix(prefix), stopper(prefix), session{LC_BUILD_DIR, wine::ServerOptions(),
                                                   wine::Runner(WinBuild(), prefix)} {}

    void SetUp() override {
        for (const char* program : {"layercopier.exe", "sample-target.exe", "window-layout.exe"}) {
            ASSERT_TRUE(std::filesystem::exists(WinBuild() + "/" + program))
                << "no " << program << " in " << WinBuild() << " (scripts/build-win makes it)";
        }
        const std::string prefixError = prefix.Prepare();
        ASSERT_EQ(prefixError, "");
        ASSERT_EQ(session.Error(), "");
    }

    std::optional<wine::Layout> LayoutOf(const std::string& title) {
        return wine::ReadLayout(session, WinBuild(), prefix, title);
    }

    // Starts the program and reads where its main window's buttons lie.
    void Launch(const AppSettings& settings) {
        session.WriteConfig(settings.Text());
        ASSERT_TRUE(session.Launch(kSlowWine)) << session.LaunchError();
        ASSERT_NO_FATAL_FAILURE(ReadMainLayout());
    }

    void ReadMainLayout() {
        const auto layout = LayoutOf(AppSession::kTitle);
        ASSERT_TRUE(layout) << "window-layout.exe found no main window";
        mainLayout = *layout;
    }

    void ClickControl(const wine::Layout& layout, int id) {
        const auto control = layout.controls.find(id);
        ASSERT_NE(control, layout.controls.end()) << "no control " << id;
        session.User().ClickAt(control->second.rect.CentreX(), control->second.rect.CentreY());
    }

    // The Start button's label, whatever the main window's caption is by now: the window is
    // named by its X window, since during a run its caption changes faster than Wine answers.
    std::string StartLabel() {
        std::string label = "<no main window>";
        session.WaitFor(
            [&] {
                const auto layout = LayoutOf("#" + std::to_string(session.MainWindow()));
                if (!layout || !layout->controls.contains(IDC_START)) {
                    return false;
                }
                label = layout->controls.at(IDC_START).text;
                return true;
            },
            kSlowWine);
        return label;
    }

    // The close box at the right end of the caption, which Wine draws itself.
    void ClickCloseBox() {
        const wine::Rect& client = mainLayout.client;
        session.User().ClickAt(client.x + client.w - 6, (mainLayout.window.y + client.y) / 2);
    }

    // A message box of the program: captioned with the executable's name.
    XWindow WaitMessageBox() { return e2e::WaitMessageBox(session, kSlowWine); }

    const wine::Prefix& prefix;
    WineServerStopper stopper;
    AppSession session;
    wine::Layout mainLayout;
};

// Capture runs over the sample target, placed below the main window so that neither covers
// the other (covered parts of a window grab black under Wine).
class WineRunTest : public WineTest {
protected:
    using WineTest::WineTest;

    void StartTarget(std::vector<std::string> args, const std::string& position = "100,300") {
        args.insert(args.end(), {"--pos", position, "--size", "320x240"});
        target = session.StartTarget(args);
        ASSERT_NE(target, nullptr);
        const auto layout = LayoutOf(session.User().Title(target->Window()));
        ASSERT_TRUE(layout) << "window-layout.exe found no sample target";
        targetLayout = *layout;
        ASSERT_EQ(targetLayout.client.w, kTargetW);
        ASSERT_EQ(targetLayout.client.h, kTargetH);
    }

    // The whole client area of the target, frames named <folder>/frames/layerNNNN as the
    // program is told it: a Windows path.
    AppSettings GrabClientArea(AppSettings settings) {
        settings.x = targetLayout.client.x - targetLayout.window.x;
        settings.y = targetLayout.client.y - targetLayout.window.y;
        settings.w = kTargetW;
        settings.h = kTargetH;
        if (settings.imgBase.empty()) {
            std::filesystem::create_directory(FramesDir());
            settings.imgBase = wine::WindowsPath(FramesDir() + "/layer");
        }
        return settings;
    }

    std::string FramesDir() const { return session.Folder() / "frames"; }

    // Start!, then a click onto the target, as the button's label asks. Each click is followed
    // by a wait for what it must bring about. The program and the target are two Wine
    // processes: on a busy machine, or a Wine that starts for the first time, the program may
    // handle its click (and come to the front) after the target has handled the next one, and
    // then waits with its own window in front for ever.
    void StartRun() {
        runStart = session.CaptionChanges();
        ASSERT_NO_FATAL_FAILURE(ClickControl(mainLayout, IDC_START));
        ASSERT_EQ(WaitStartLabel(kLabelWaiting), kLabelWaiting) << "Start! did not take the click";
        ASSERT_NO_FATAL_FAILURE(ClickOntoTarget());
    }

    // A click onto the target, then until Windows has made it the foreground window: the
    // program takes the window in front as its target only from then on. (Wine without a
    // window manager need not move the X focus.) Asking takes Wine a second or more, so a run
    // that is seen going meanwhile (a new caption, or a key that retitled the target) tells it
    // too.
    void ClickOntoTarget() { ClickOnto(targetLayout.client, *target); }
    void ClickOnto(const wine::Rect& client, const SampleTargetProcess& window) {
        const std::size_t captionChanges = session.CaptionChanges();
        const std::string title = session.User().Title(window.Window());
        session.User().ClickAt(client.CentreX(), client.CentreY());
        ASSERT_TRUE(session.WaitFor(
            [&] {
                if (session.CaptionChanges() > captionChanges ||
                    session.User().Title(window.Window()) != title) {
                    return true;
                }
                const auto layout = LayoutOf(title);
                return layout && layout->foreground;
            },
            kSlowWine))
            << "the target \"" << title << "\" did not come to the front";
    }

    // The Start button's label once it reads `expected`, or the last label read when it did not
    // within the time a slow Wine may take.
    std::string WaitStartLabel(const std::string& expected) {
        std::string label;
        session.WaitFor(
            [&] {
                label = StartLabel();
                return label == expected;
            },
            kSlowWine);
        return label;
    }

    // A whole run over the target to BMP frames, 300 ms apart, with the settings given as
    // config.txt lines besides.
    void RunToItsEnd(const std::string& laterLines) {
        AppSettings settings;
        settings.imgType = 1;
        settings.pause = 300;
        settings.laterLines = laterLines;
        ASSERT_NO_FATAL_FAILURE(Launch(GrabClientArea(settings)));
        ASSERT_NO_FATAL_FAILURE(StartRun());
        ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    }

    static constexpr const char* kLabelWaiting = "Click onto Render Display!";

    bool WaitRunEnd() { return e2e::WaitRunEnd(session, runStart, 30s); }

    // The key lines of the target's log: "press Home posted", "press Next real", ...
    std::vector<std::string> KeysReceived() const {
        std::vector<std::string> keys;
        for (const std::string& line : target->LogLines()) {
            if (line.rfind("press ", 0) == 0) {
                keys.push_back(line);
            }
        }
        return keys;
    }

    static std::vector<std::string> HomeThenPageDowns(int count) {
        std::vector<std::string> keys = {"press Home posted"};
        keys.insert(keys.end(), count, "press Next posted");
        return keys;
    }

    std::unique_ptr<SampleTargetProcess> target;
    wine::Layout targetLayout;
    std::size_t runStart = 0;
};

} // namespace wine_e2e
