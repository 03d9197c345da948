// The GNOME backend against the Wayland sample target on a headless mutter, without our shell
// extension: the focused window is the target, frames come through PipeWire, keys through
// RemoteDesktop.
#include <chrono>
#include <thread>

#include "GnomeFixture.h"

namespace {
using namespace std::chrono_literals;
using sample_target::LayerColour;
using sample_target::MarkerBox;
using sample_target::MarkerColour;

// Grabs until the frame shows the layer's marker (frames come when mutter has drawn the
// window), for at most a few seconds; whether it did.
bool ShowsLayer(GnomeDesktop& desktop, WindowId window, int layer, int w, int h) {
    const sample_target::Box box = MarkerBox(layer, w, h);
    for (int tries = 0; tries < 100; ++tries) {
        ScreenBitmap frame;
        std::string error;
        if (desktop.GrabWindowPixels(window, 0, 0, w, h, frame, error) &&
            PixelAt(frame, box.x, box.y) == MarkerColour(layer) &&
            PixelAt(frame, box.x - 1, box.y) == LayerColour(layer)) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

TEST_F(GnomeFixture, TheFocusedTargetGivesItsPixelsFromItsCorner) {
    StartTarget({"--size", "200x150"});
    const WindowId window = m_desktop->GetForegroundWindow();
    ASSERT_EQ(window, kGnomeFocusedWindow);
    EXPECT_FALSE(m_desktop->IsOwnWindow(window));
    EXPECT_FALSE(m_desktop->KnowsTitles());
    EXPECT_EQ(m_desktop->GetWindowText(window), "");
    EXPECT_NE(m_desktop->DesktopNotice().find("gnome-extensions enable"), std::string::npos);

    m_desktop->PrepareGrabs(window);
    ASSERT_TRUE(ShowsLayer(*m_desktop, window, 0, 200, 150));
    ScreenBitmap frame;
    std::string error;
    // The window's own corner is 0, 0, and the window is all of the stream's crop: a rectangle
    // past its edge is black there.
    ASSERT_TRUE(m_desktop->GrabWindowPixels(window, -1, -1, 202, 152, frame, error)) << error;
    ASSERT_EQ(frame.width, 202);
    ASSERT_EQ(frame.height, 152);
    EXPECT_EQ(PixelAt(frame, 0, 0), (sample_target::Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(frame, 1, 1), LayerColour(0));
    EXPECT_EQ(PixelAt(frame, 200, 150), LayerColour(0));
    EXPECT_EQ(PixelAt(frame, 201, 151), (sample_target::Rgb{0, 0, 0}));
    const sample_target::Box box = MarkerBox(0, 200, 150);
    ASSERT_TRUE(m_desktop->GrabWindowPixels(window, box.x, box.y, 3, 2, frame, error)) << error;
    EXPECT_EQ(PixelAt(frame, 2, 1), MarkerColour(0));
}

TEST_F(GnomeFixture, KeysAndChordsReachTheFocusedTargetAndItsFramesFollow) {
    SampleTargetProcess* target = StartTarget({"--size", "200x150", "--layers", "3"});
    const WindowId window = m_desktop->GetForegroundWindow();
    m_desktop->PrepareGrabs(window);
    ASSERT_TRUE(ShowsLayer(*m_desktop, window, 0, 200, 150));
    std::string error;
    ASSERT_TRUE(m_desktop->PostKey(window, Chord("Page_Down"), error)) << error;
    ASSERT_TRUE(target->WaitForLine("layer 2"));
    EXPECT_TRUE(target->WaitForLine("press Next real"));
    // The kept frame is replaced by the new layer's, though nothing changes after it.
    EXPECT_TRUE(ShowsLayer(*m_desktop, window, 1, 200, 150));
    ASSERT_TRUE(m_desktop->PostKey(window, Chord("Home"), error)) << error;
    EXPECT_TRUE(target->WaitForLine("layer 1"));
    EXPECT_TRUE(ShowsLayer(*m_desktop, window, 0, 200, 150));
    // A chord: its modifiers reach the target with the key, and are let go after it.
    ASSERT_TRUE(m_desktop->PostKey(window, Chord("ctrl+shift+a"), error)) << error;
    EXPECT_TRUE(target->WaitForLine("press a real mods 0x5"));
    ASSERT_TRUE(m_desktop->PostKey(window, Chord("End"), error)) << error;
    EXPECT_TRUE(target->WaitForLine("press End real"));
}

TEST_F(GnomeFixture, AClosedTargetEndsItsGrabsAndKeys) {
    SampleTargetProcess* target = StartTarget({"--size", "200x150"});
    const WindowId window = m_desktop->GetForegroundWindow();
    m_desktop->PrepareGrabs(window);
    ASSERT_TRUE(ShowsLayer(*m_desktop, window, 0, 200, 150));
    target->Process().Stop();
    ScreenBitmap frame;
    std::string error;
    bool gone = false;
    for (int tries = 0; tries < 100 && !gone; ++tries) {
        gone = !m_desktop->GrabWindowPixels(window, 0, 0, 10, 10, frame, error);
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(gone) << "frames still came from a closed window";
    EXPECT_EQ(error, kTargetGoneError);
}
} // namespace
