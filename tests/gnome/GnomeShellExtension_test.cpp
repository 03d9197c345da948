// The GNOME backend with our shell extension, in a headless gnome-shell: the extension's ids are
// the ones mutter records, titles and focus are the windows' own, and it activates a window.
// (Keys through RemoteDesktop are tested on bare mutter: in this headless gnome-shell they reach
// no client.)
#include <chrono>
#include <thread>

#include "GnomeFixture.h"

namespace {
using namespace std::chrono_literals;
using sample_target::LayerColour;
using sample_target::MarkerBox;
using sample_target::MarkerColour;

class GnomeShellFixture : public GnomeFixture {
protected:
    void Configure(GnomeSession::Options& options) override { options.shell = true; }

    // The listed window of the target's pid, once the shell lists it.
    std::optional<ListedWindow> WaitListed(const std::string& title) {
        for (int tries = 0; tries < 100; ++tries) {
            std::vector<ListedWindow> windows;
            std::string error;
            EXPECT_TRUE(m_desktop->ListWindows(windows, error)) << error;
            for (const ListedWindow& window : windows) {
                if (window.title == title) {
                    return window;
                }
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    // Activates the window and waits until it has the focus (GNOME Shell gives a new window
    // without an activation token no focus of its own).
    bool Activate(WindowId window) {
        std::string error;
        EXPECT_TRUE(m_desktop->ActivateWindow(window, error)) << error;
        for (int tries = 0; tries < 100; ++tries) {
            if (m_desktop->GetForegroundWindow() == window) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    bool WaitTitle(WindowId window, const std::string& title) {
        for (int tries = 0; tries < 100; ++tries) {
            if (m_desktop->GetWindowText(window) == title) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
};

TEST_F(GnomeShellFixture, TheExtensionsWindowIsTheOneRecordedWithItsTitleAndFocus) {
    ASSERT_TRUE(m_desktop->HasExtension());
    EXPECT_TRUE(m_desktop->KnowsTitles());
    EXPECT_EQ(m_desktop->DesktopNotice(), "");
    StartTarget({"--size", "200x150", "--layers", "3"});
    const auto listed = WaitListed("Layer 1 of 3");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->frame.right - listed->frame.left, 200);
    EXPECT_EQ(listed->frame.bottom - listed->frame.top, 150);
    ASSERT_TRUE(Activate(listed->id));
    EXPECT_FALSE(m_desktop->IsOwnWindow(listed->id));

    // Recorded by the extension's id: the target's own pixels.
    const sample_target::Box box = MarkerBox(0, 200, 150);
    ScreenBitmap frame;
    std::string error;
    ASSERT_TRUE(m_desktop->GrabWindowPixels(listed->id, 0, 0, 200, 150, frame, error)) << error;
    EXPECT_EQ(PixelAt(frame, box.x, box.y), MarkerColour(0));
    EXPECT_EQ(PixelAt(frame, 0, 0), LayerColour(0));
    EXPECT_EQ(m_desktop->GetWindowText(listed->id), "Layer 1 of 3");
}

TEST_F(GnomeShellFixture, KeysNeedTheFocusWhichActivationMoves) {
    StartTarget({"--size", "200x150", "--title", "First"});
    const auto firstWindow = WaitListed("First");
    ASSERT_TRUE(firstWindow);
    StartTarget({"--size", "100x80", "--title", "Second"});
    const auto secondWindow = WaitListed("Second");
    ASSERT_TRUE(secondWindow);
    ASSERT_TRUE(Activate(secondWindow->id));
    std::string error;
    EXPECT_FALSE(m_desktop->PostKey(firstWindow->id, Chord("Page_Down"), error));
    EXPECT_NE(error.find("focus"), std::string::npos) << error;

    ASSERT_TRUE(Activate(firstWindow->id));
    EXPECT_FALSE(m_desktop->PostKey(secondWindow->id, Chord("Page_Down"), error));
}

TEST_F(GnomeShellFixture, AClosedTargetIsGone) {
    SampleTargetProcess* target = StartTarget({"--size", "200x150"});
    const auto listed = WaitListed("Layer 1 of 3");
    ASSERT_TRUE(listed);
    target->Process().Stop();
    ASSERT_TRUE(WaitTitle(listed->id, ""));
    ScreenBitmap frame;
    std::string error;
    EXPECT_FALSE(m_desktop->GrabWindowPixels(listed->id, 0, 0, 10, 10, frame, error));
    EXPECT_EQ(error, kTargetGoneError);
    EXPECT_FALSE(m_desktop->PostKey(listed->id, Chord("Home"), error));
    EXPECT_EQ(error, kTargetGoneError);
    EXPECT_FALSE(m_desktop->ActivateWindow(listed->id, error));
}
} // namespace
