// X11Windows grabs against a real Xvfb at depths 24, 16 and 8 (PseudoColor), with openbox and
// without a window manager: the pixels the sample target drew, at the frame's corner.
#include "X11WindowsFixture.h"
#include "desktop/Desktop.h"
#include "desktop/x11/X11WindowTree.h"

#include <X11/Xatom.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

using namespace x11test;
using sample_target::Rgb;

namespace {

// Where the sample targets are put; openbox puts the frame's corner there, as does the server
// without a window manager.
constexpr int kLeft = 30;
constexpr int kTop = 40;
constexpr int kWidth = 120;
constexpr int kHeight = 90;

class X11WindowsGrabTest : public X11WindowsFixture, public testing::TestWithParam<ServerSetup> {
protected:
    void SetUp() override { StartServer(GetParam()); }

    SampleTargetProcess& StartPlacedTarget() {
        auto& target =
            StartTarget({"--pos", std::to_string(kLeft) + "," + std::to_string(kTop), "--size",
                         std::to_string(kWidth) + "x" + std::to_string(kHeight)});
        PrepareGrabs(target);
        return target;
    }

    // Every pixel of the grab that falls on the client area shows the layer as drawn.
    // (gx, gy): where the grab starts, from the frame's corner; (cx, cy): the client area's
    // place from the frame's corner.
    void ExpectLayer(const ScreenBitmap& frame, int layer, int gx, int gy, int cx, int cy) {
        const sample_target::Box marker = sample_target::MarkerBox(layer, kWidth, kHeight);
        int checked = 0;
        int wrong = 0;
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const int px = gx + x - cx;
                const int py = gy + y - cy;
                if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) {
                    continue;
                }
                const Rgb want = marker.Contains(px, py) ? sample_target::MarkerColour(layer)
                                                         : sample_target::LayerColour(layer);
                const Rgb got = RgbAt(frame, x, y);
                ++checked;
                if (!SameColour(got, want, m_setup.depth) && ++wrong <= 3) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(got.r) << ","
                                  << int(got.g) << "," << int(got.b) << ", drawn " << int(want.r)
                                  << "," << int(want.g) << "," << int(want.b);
                }
            }
        }
        EXPECT_GT(checked, 0);
        EXPECT_EQ(wrong, 0);
    }

    // The root's child that holds the window: the window manager's frame, or the window itself.
    Window FrameOf(Window window) {
        for (Window parent = 0;
             (parent = ParentOf(m_probe, window)) != DefaultRootWindow(m_probe);) {
            window = parent;
        }
        return window;
    }

    void ExpectDisplayFormat(const ScreenBitmap& frame) {
        switch (m_setup.depth) {
        case 24:
            EXPECT_EQ(frame.bitsPerPixel, 32);
            break;
        case 16:
            EXPECT_EQ(frame.bitsPerPixel, 16);
            EXPECT_EQ(frame.redMask, 0xF800u);
            EXPECT_EQ(frame.greenMask, 0x07E0u);
            EXPECT_EQ(frame.blueMask, 0x001Fu);
            break;
        case 8:
            EXPECT_EQ(frame.bitsPerPixel, 8);
            EXPECT_EQ(frame.colours.size(), 256u);
            break;
        }
        EXPECT_GE(frame.stride, static_cast<std::ptrdiff_t>(frame.width) * frame.bitsPerPixel / 8);
    }
};

INSTANTIATE_TEST_SUITE_P(, X11WindowsGrabTest,
                         testing::Values(ServerSetup{24, true}, ServerSetup{24, false},
                                         ServerSetup{16, true}, ServerSetup{16, false},
                                         ServerSetup{8, true}, ServerSetup{8, false}),
                         [](const auto& info) { return Name(info.param); });

TEST_P(X11WindowsGrabTest, GrabShowsWhatTheTargetDrewFromTheFramesCorner) {
    auto& target = StartPlacedTarget();
    const auto [clientX, clientY] = ClientOrigin(target.Window());
    const int cx = clientX - kLeft;
    const int cy = clientY - kTop;
    if (GetParam().windowManager) {
        EXPECT_GT(cy, 0) << "openbox draws a title bar above the client";
    } else {
        EXPECT_EQ(cx, 0);
        EXPECT_EQ(cy, 0);
    }

    // Small first, then the whole frame: the shared buffers grow between frames.
    ScreenBitmap frame;
    std::string error;
    ASSERT_TRUE(m_windows.GrabWindowPixels(target.Window(), cx + 10, cy + 5, 50, 40, frame, error))
        << error;
    EXPECT_EQ(frame.width, 50);
    EXPECT_EQ(frame.height, 40);
    ExpectDisplayFormat(frame);
    ExpectLayer(frame, 0, cx + 10, cy + 5, cx, cy);

    const int frameW = cx * 2 + kWidth;
    const int frameH = cy + kHeight + cx;
    ASSERT_TRUE(m_windows.GrabWindowPixels(target.Window(), 0, 0, frameW, frameH, frame, error))
        << error;
    ExpectDisplayFormat(frame);
    ExpectLayer(frame, 0, 0, 0, cx, cy);
    if (GetParam().windowManager) {
        // (0, 0) is the frame's corner: the top rows are decoration, not the client.
        EXPECT_FALSE(
            SameColour(RgbAt(frame, frameW / 2, 1), sample_target::LayerColour(0), m_setup.depth));
    }

    // The next layer, through the same buffers.
    EXPECT_TRUE(PostKey(target.Window(), "Page_Down"));
    ASSERT_TRUE(target.WaitForLine("layer 2"));
    ASSERT_TRUE(m_windows.GrabWindowPixels(target.Window(), 0, 0, frameW, frameH, frame, error))
        << error;
    ExpectLayer(frame, 1, 0, 0, cx, cy);
    if (GetParam().depth == 24) {
        EXPECT_TRUE(m_windows.UsesSharedMemory());
    }
}

// After the first grab the frame's place and the title come from events: a grab after the
// window moved takes it from its new place, and a new title is read once it changed.
TEST_P(X11WindowsGrabTest, GrabsAndTitlesFollowTheTargetAfterItMovesAndChanges) {
    auto& target = StartPlacedTarget();
    const auto [clientX, clientY] = ClientOrigin(target.Window());
    const int cx = clientX - kLeft;
    const int cy = clientY - kTop;
    ScreenBitmap frame;
    std::string error;
    ASSERT_TRUE(m_windows.GrabWindowPixels(target.Window(), cx, cy, kWidth, kHeight, frame, error))
        << error;
    ExpectLayer(frame, 0, cx, cy, cx, cy);
    EXPECT_EQ(m_windows.GetWindowText(target.Window()), "Layer 1 of 3");

    // The frame moves (a window manager or the user would); the program is not told otherwise.
    XMoveWindow(m_probe, FrameOf(target.Window()), kLeft + 200, kTop + 100);
    XSync(m_probe, False);
    ASSERT_TRUE(Eventually([&] { return ClientOrigin(target.Window()).first == clientX + 200; }));
    ASSERT_TRUE(m_windows.GrabWindowPixels(target.Window(), cx, cy, kWidth, kHeight, frame, error))
        << error;
    ExpectLayer(frame, 0, cx, cy, cx, cy);

    EXPECT_TRUE(PostKey(target.Window(), "Page_Down"));
    ASSERT_TRUE(target.WaitForLine("layer 2"));
    EXPECT_TRUE(
        Eventually([&] { return m_windows.GetWindowText(target.Window()) == "Layer 2 of 3"; }));
    ASSERT_TRUE(m_windows.GrabWindowPixels(target.Window(), cx, cy, kWidth, kHeight, frame, error))
        << error;
    ExpectLayer(frame, 1, cx, cy, cx, cy);
}

// A pick reads the connection while it runs: what it learns of the followed target meanwhile
// (a move, a new title) still counts for the grab and the title read after it.
TEST_P(X11WindowsGrabTest, AMoveAndATitleDuringAPickCountAfterIt) {
    auto& target = StartPlacedTarget();
    const auto [clientX, clientY] = ClientOrigin(target.Window());
    const int cx = clientX - kLeft;
    const int cy = clientY - kTop;
    ScreenBitmap frame;
    std::string error;
    ASSERT_TRUE(m_windows.GrabWindowPixels(target.Window(), cx, cy, kWidth, kHeight, frame, error))
        << error;
    ASSERT_EQ(m_windows.GetWindowText(target.Window()), "Layer 1 of 3");

    PickedDrag drag;
    std::string pickError;
    bool picked = false;
    std::thread pick([&] { picked = m_windows.PickDrag(drag, pickError); });
    const auto keyboardTaken = [&] {
        const int status = XGrabKeyboard(m_probe, DefaultRootWindow(m_probe), False, GrabModeAsync,
                                         GrabModeAsync, CurrentTime);
        if (status == GrabSuccess) {
            XUngrabKeyboard(m_probe, CurrentTime);
        }
        XSync(m_probe, False);
        return status == AlreadyGrabbed;
    };
    EXPECT_TRUE(Eventually(keyboardTaken)) << "the pick did not take the keyboard";

    XMoveWindow(m_probe, FrameOf(target.Window()), kLeft + 200, kTop + 100);
    const std::string title = "Moved during the pick";
    XChangeProperty(m_probe, target.Window(), XInternAtom(m_probe, "_NET_WM_NAME", False),
                    XInternAtom(m_probe, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XSync(m_probe, False);
    EXPECT_TRUE(Eventually([&] { return ClientOrigin(target.Window()).first == clientX + 200; }));
    // The click comes after both changes, so the pick has read their events when it ends. It
    // lands in the corner away from the pixels grabbed next, which its outline may still hide.
    ClickAt(clientX + 200 + kWidth - 5, clientY + 100 + kHeight - 5);
    pick.join();
    ASSERT_TRUE(picked) << pickError;
    EXPECT_EQ(drag.window, target.Window());

    EXPECT_EQ(m_windows.GetWindowText(target.Window()), title);
    ASSERT_TRUE(
        m_windows.GrabWindowPixels(target.Window(), cx, cy, kWidth / 2, kHeight / 2, frame, error))
        << error;
    ExpectLayer(frame, 0, cx, cy, cx, cy);
}

// A watch reports pixels drawn in its area (DAMAGE) with the title unchanged, and a new title
// though no pixel of the area changes.
TEST_P(X11WindowsGrabTest, AWatchReportsNewPixelsAndANewTitle) {
    auto& target = StartPlacedTarget();
    struct Case {
        const char* change;
        WatchArea area; // from the frame's corner
    };
    const Case cases[] = {{"redrawn", {0, 0, 2000, 2000}}, {"retitled", {-50, -50, 10, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        int changes = 0;
        ASSERT_TRUE(m_windows.Watch(target.Window(), c.area, [&] { ++changes; }));
        m_windows.FlushWatch();
        changes = 0;
        if (std::string(c.change) == "redrawn") {
            // The server clears the window and asks the target to draw it again.
            XClearArea(m_probe, target.Window(), 0, 0, 0, 0, True);
            XSync(m_probe, False);
        } else {
            EXPECT_TRUE(PostKey(target.Window(), "Page_Down"));
        }
        EXPECT_TRUE(Eventually([&] {
            m_windows.Pump();
            return changes > 0;
        })) << "no change reported";
        m_windows.Unwatch(target.Window());
    }
}

// A flush takes in a change the server has made but not yet sent, says so, and the change is
// then not reported a second time.
TEST(X11WindowsWatch, AFlushTakesAChangeStillOnItsWayAndItIsNotReportedAgain) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, true});
    auto& target = fixture.StartTarget({"--pos", "30,40"});
    int changes = 0;
    // An area off the window: only the title counts.
    ASSERT_TRUE(fixture.m_windows.Watch(target.Window(), {-50, -50, 10, 10}, [&] { ++changes; }));
    fixture.m_windows.FlushWatch();

    const std::string title = "Renamed";
    Display* probe = fixture.m_probe;
    XChangeProperty(probe, target.Window(), XInternAtom(probe, "_NET_WM_NAME", False),
                    XInternAtom(probe, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XSync(probe, False);
    EXPECT_TRUE(fixture.m_windows.FlushWatch());
    EXPECT_FALSE(fixture.m_windows.FlushWatch());
    fixture.m_windows.Pump();
    EXPECT_EQ(changes, 0);
    fixture.m_windows.Unwatch(target.Window());
}

// The frame's own pixels: the part of the target off the screen is there as the target drew it
// (once it has drawn it: the server asks it to when it starts keeping them); outside the frame
// the grab is black. Xvfb has no Composite at depth 8: the screen's pixels there, black off it.
TEST_P(X11WindowsGrabTest, PartsOffTheScreenShowTheTargetAndOutsideTheFrameIsBlack) {
    const bool ownPixels = m_setup.depth != 8;
    // The server is 640 x 480: a target at the bottom right corner hangs over both edges.
    auto& corner = StartTarget(
        {"--pos", "560,420", "--size", std::to_string(kWidth) + "x" + std::to_string(kHeight)});
    PrepareGrabs(corner);
    const auto [clientX, clientY] = ClientOrigin(corner.Window());
    const int cx = clientX - 560;
    const int cy = clientY - 420;
    ASSERT_LT(640 - clientX, kWidth) << "the target was moved onto the screen";
    ASSERT_LT(480 - clientY, kHeight);
    ScreenBitmap frame;
    std::string error;
    const sample_target::Box marker = sample_target::MarkerBox(0, kWidth, kHeight);
    // The first wrong pixel, or none.
    const auto wrongPixel = [&](const std::function<Rgb(int, int)>& want) -> std::string {
        for (int y = 0; y < frame.height; ++y) {
            for (int x = 0; x < frame.width; ++x) {
                const Rgb got = RgbAt(frame, x, y);
                const Rgb w = want(x, y);
                if (!(w == Rgb{1, 2, 3}) && !SameColour(got, w, m_setup.depth)) {
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                }
            }
        }
        return {};
    };
    const auto drawn = [&](int x, int y) {
        if (!ownPixels && (clientX + x >= 640 || clientY + y >= 480)) {
            return Rgb{0, 0, 0};
        }
        return marker.Contains(x, y) ? sample_target::MarkerColour(0)
                                     : sample_target::LayerColour(0);
    };
    std::string wrong;
    EXPECT_TRUE(Eventually([&] {
        wrong = m_windows.GrabWindowPixels(corner.Window(), cx, cy, kWidth, kHeight, frame, error)
                    ? wrongPixel(drawn)
                    : error;
        return wrong.empty();
    })) << wrong;
    ExpectDisplayFormat(frame);

    // Above and left of the frame: black; the client as drawn.
    auto& origin = StartTarget({"--pos", "0,0", "--size", "60x50"});
    PrepareGrabs(origin);
    const auto [originX, originY] = ClientOrigin(origin.Window());
    const sample_target::Box originMarker = sample_target::MarkerBox(0, 60, 50);
    ASSERT_TRUE(m_windows.GrabWindowPixels(origin.Window(), -20, -10, 50, 40, frame, error))
        << error;
    EXPECT_EQ(wrongPixel([&](int x, int y) {
                  if (x < 20 || y < 10) {
                      return Rgb{0, 0, 0};
                  }
                  const int px = x - 20 - originX;
                  const int py = y - 10 - originY;
                  if (px < 0 || py < 0) {
                      return Rgb{1, 2, 3}; // decoration
                  }
                  return originMarker.Contains(px, py) ? sample_target::MarkerColour(0)
                                                       : sample_target::LayerColour(0);
              }),
              "");

    // Wholly outside the frame: all black, and still a frame of the asked size.
    ASSERT_TRUE(m_windows.GrabWindowPixels(origin.Window(), 5000, 5000, 8, 4, frame, error));
    ASSERT_EQ(frame.width, 8);
    ASSERT_EQ(frame.height, 4);
    ExpectDisplayFormat(frame);
    EXPECT_EQ(wrongPixel([](int, int) { return Rgb{0, 0, 0}; }), "");
    EXPECT_EQ(m_windows.ScreenGrabReason().empty(), ownPixels);
}

// The rectangle's size is checked once, before any backend is asked (GrabWindowRegion).
TEST(X11WindowsGrab, FailsWithAReasonForAGoneWindow) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, true});
    auto& gone = fixture.StartTarget({"--pos", "10,10"});
    auto& kept = fixture.StartTarget({"--pos", "300,10"});
    const WindowId goneId = gone.Window();
    // Killed outright: the window vanishes without saying goodbye.
    kill(gone.Process().Pid(), SIGKILL);
    ASSERT_TRUE(Eventually([&] { return fixture.m_windows.GetWindowText(goneId).empty(); }));

    ScreenBitmap frame;
    std::string error;
    EXPECT_FALSE(fixture.m_windows.GrabWindowPixels(goneId, 0, 0, 20, 20, frame, error));
    EXPECT_EQ(error, kTargetGoneError);
    EXPECT_TRUE(frame.Empty());
    EXPECT_FALSE(fixture.m_windows.GrabWindowPixels(kNoWindow, 0, 0, 20, 20, frame, error));
    EXPECT_FALSE(fixture.m_windows.GrabWindowPixels(0xFFFFFFFFFFull, 0, 0, 20, 20, frame, error));
    std::string keyError;
    EXPECT_FALSE(fixture.m_windows.PostKey(goneId, KeyChord{0, 0xff56, "Page_Down"}, keyError));
    EXPECT_EQ(keyError, kTargetGoneError);

    // Nothing of that left the connection in a bad state.
    ASSERT_TRUE(fixture.m_windows.GrabWindowPixels(kept.Window(), 0, 0, 20, 20, frame, error))
        << error;
    EXPECT_EQ(fixture.m_windows.GetWindowText(kept.Window()), "Layer 1 of 3");
}

// A server that cannot share memory with us (as a remote one): XGetImage gives the same pixels.
TEST(X11WindowsGrab, WithoutSharedMemoryTheGrabStillWorks) {
    X11WindowsFixture fixture;
    fixture.StartServer({24, false, {"-extension", "MIT-SHM"}});
    auto& target = fixture.StartTarget({"--pos", "30,40", "--size", "120x90"});
    ScreenBitmap frame;
    std::string error;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(
            fixture.m_windows.GrabWindowPixels(target.Window(), 0, 0, 120, 90, frame, error))
            << error;
        EXPECT_FALSE(fixture.m_windows.UsesSharedMemory());
        const auto marker = sample_target::MarkerBox(0, 120, 90);
        EXPECT_EQ(RgbAt(frame, 119, 89), sample_target::LayerColour(0));
        EXPECT_EQ(RgbAt(frame, marker.x, marker.y), sample_target::MarkerColour(0));
    }
}

} // namespace
