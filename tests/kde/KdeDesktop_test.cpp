// The KDE desktop backend against a real headless KWin and the Wayland sample target.
#include "KdeFixture.h"

#include "base/Keys.h"

namespace {
using namespace std::chrono_literals;
using sample_target::LayerColour;
using sample_target::MarkerBox;
using sample_target::MarkerColour;

// The one chord a description names ("Page_Down", "ctrl+shift+a").
KeyChord Chord(const char* description) {
    KeySequence keys;
    std::string error;
    EXPECT_TRUE(ParseKeys(description, keys, error)) << error;
    return keys.empty() ? KeyChord{} : keys.front();
}

TEST_F(KdeFixture, ATargetGivesItsTitleFrameAndPixels) {
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    ASSERT_TRUE(WaitForeground(window));
    EXPECT_EQ(m_desktop->GetWindowText(window), "Layer 1 of 3");
    EXPECT_EQ(m_desktop->DesktopNotice(), "") << "KWin checks no permissions here";
    const auto found = m_desktop->FindWindow(window);
    ASSERT_TRUE(found);
    // No decoration plugin in the test session: the frame is the window.
    EXPECT_EQ(found->width, 200);
    EXPECT_EQ(found->height, 150);

    ScreenBitmap frame;
    std::string error;
    ASSERT_TRUE(m_desktop->GrabWindowPixels(window, 0, 0, 200, 150, frame, error)) << error;
    ASSERT_EQ(frame.width, 200);
    ASSERT_EQ(frame.height, 150);
    const sample_target::Box box = MarkerBox(0, 200, 150);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(PixelAt(frame, x, y), box.Contains(x, y) ? MarkerColour(0) : LayerColour(0))
                << x << "," << y;
        }
    }
    EXPECT_EQ(m_desktop->ScreenGrabReason(), "");
    // A rectangle off the corner: exactly its size, its pixels.
    ASSERT_TRUE(m_desktop->GrabWindowPixels(window, box.x, box.y, 3, 2, frame, error)) << error;
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(frame.height, 2);
    EXPECT_EQ(PixelAt(frame, 2, 1), MarkerColour(0));
    EXPECT_EQ(PixelAt(frame, 0, 0), MarkerColour(0));
    // Reaching out of the window: the screen's pixels, said so.
    ASSERT_TRUE(m_desktop->GrabWindowPixels(window, box.x, box.y, 3, 200, frame, error)) << error;
    EXPECT_EQ(PixelAt(frame, 0, 0), MarkerColour(0));
    EXPECT_NE(m_desktop->ScreenGrabReason(), "");
}

TEST_F(KdeFixture, KeysAndChordsReachTheFocusedTargetAndFailForAnUnfocusedOne) {
    const auto [first, firstWindow] = StartTarget({"--size", "200x150"});
    ASSERT_NE(firstWindow, kNoWindow);
    ASSERT_TRUE(WaitForeground(firstWindow));
    std::string error;
    ASSERT_TRUE(m_desktop->PostKey(firstWindow, Chord("Page_Down"), error)) << error;
    ASSERT_TRUE(first->WaitForLine("layer 2"));
    EXPECT_TRUE(first->WaitForLine("press Next real"));
    for (int i = 0; i < 100 && m_desktop->GetWindowText(firstWindow) != "Layer 2 of 3"; ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(m_desktop->GetWindowText(firstWindow), "Layer 2 of 3");
    ASSERT_TRUE(m_desktop->PostKey(firstWindow, Chord("Home"), error)) << error;
    EXPECT_TRUE(first->WaitForLine("layer 1"));

    // A chord: the modifiers reach the target with the key, and are let go after it.
    ASSERT_TRUE(m_desktop->PostKey(firstWindow, Chord("ctrl+shift+a"), error)) << error;
    EXPECT_TRUE(first->WaitForLine("press a real mods 0x5"));
    ASSERT_TRUE(m_desktop->PostKey(firstWindow, Chord("End"), error)) << error;
    EXPECT_TRUE(first->WaitForLine("press End real"));

    // Another window takes the focus: a key meant for the first fails and reaches nobody.
    const auto [second, secondWindow] = StartTarget({"--size", "100x80"});
    ASSERT_NE(secondWindow, kNoWindow);
    ASSERT_TRUE(WaitForeground(secondWindow));
    const std::size_t firstLines = first->LogLines().size();
    error.clear();
    EXPECT_FALSE(m_desktop->PostKey(firstWindow, Chord("Page_Down"), error));
    EXPECT_NE(error.find("focus"), std::string::npos) << error;
    ASSERT_TRUE(m_desktop->PostKey(secondWindow, Chord("End"), error)) << error;
    EXPECT_TRUE(second->WaitForLine("press End real"));
    EXPECT_EQ(first->LogLines().size(), firstLines);
}

TEST_F(KdeFixture, AClosedTargetHasNoTitleAndNoFrame) {
    auto [target, window] = StartTarget({});
    ASSERT_NE(window, kNoWindow);
    target->Process().Stop();
    for (int i = 0; i < 250 && m_desktop->FindWindow(window); ++i) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(m_desktop->GetWindowText(window), "");
    ScreenBitmap frame;
    std::string error;
    EXPECT_FALSE(m_desktop->GrabWindowPixels(window, 0, 0, 10, 10, frame, error));
    EXPECT_EQ(error, kTargetGoneError);
    EXPECT_FALSE(m_desktop->PostKey(window, Chord("Home"), error));
    EXPECT_EQ(error, kTargetGoneError);
}

// KWin as on a user's desktop: a program without a desktop entry asking for captures and fake
// input is refused both, and the face says what to install.
class KdeUnauthorised : public KdeFixture {
    void Configure(KWinSession::Options& options) override { options.noPermissionChecks = false; }
};

TEST_F(KdeUnauthorised, TheNoticeSaysWhatToInstallAndKeysAreRefused) {
    const std::string notice = m_desktop->DesktopNotice();
    EXPECT_NE(notice.find("X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input"), std::string::npos)
        << notice;
    EXPECT_NE(notice.find("Exec=/"), std::string::npos) << notice;
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    std::string error;
    EXPECT_FALSE(m_desktop->PostKey(window, Chord("Page_Down"), error));
    EXPECT_NE(error.find("fake input"), std::string::npos) << error;
    ScreenBitmap frame;
    EXPECT_FALSE(m_desktop->GrabWindowPixels(window, 0, 0, 10, 10, frame, error));
}
} // namespace
