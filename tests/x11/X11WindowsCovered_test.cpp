// Grabs of a covered target read the target's own pixels: windows stacked above it (a popup that
// takes no focus, a window covering it whole) never reach a frame, at depths 24, 16 and 8, with
// and without a window manager, and for a window with an alpha channel under a compositing
// manager. Without Composite the grab reads the screen, as it always did.
#include "X11WindowsFixture.h"

#include <X11/Xatom.h>

using namespace x11test;
using sample_target::Rgb;

namespace {

constexpr int kLeft = 40;
constexpr int kTop = 50;
constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr Rgb kCoverColour{250, 130, 10};

// A window the test owns, filled with one colour: override-redirect like a notification or a
// menu (it appears without the window manager and without taking the focus), or managed.
class Cover {
public:
    Cover(Display* display, int x, int y, int w, int h, bool overrideRedirect)
        : m_display(display) {
        const int screen = DefaultScreen(display);
        XColor colour{};
        colour.red = kCoverColour.r * 257;
        colour.green = kCoverColour.g * 257;
        colour.blue = kCoverColour.b * 257;
        XAllocColor(display, DefaultColormap(display, screen), &colour);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = overrideRedirect ? True : False;
        attributes.background_pixel = colour.pixel;
        m_window = XCreateWindow(display, RootWindow(display, screen), x, y, w, h, 0,
                                 CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(display, m_window);
        XSync(display, False);
    }
    ~Cover() {
        XDestroyWindow(m_display, m_window);
        XSync(m_display, False);
    }
    Cover(const Cover&) = delete;
    Cover& operator=(const Cover&) = delete;

private:
    Display* m_display;
    Window m_window;
};

class CoveredFixture : public X11WindowsFixture {
public:
    SampleTargetProcess& StartPlacedTarget(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {
            "--pos", std::to_string(kLeft) + "," + std::to_string(kTop), "--size",
            std::to_string(kWidth) + "x" + std::to_string(kHeight)};
        args.insert(args.end(), extra.begin(), extra.end());
        return StartTarget(args);
    }

    // The client area's place from the frame's outer corner.
    std::pair<int, int> ClientOffset(const SampleTargetProcess& target) {
        int frameX = 0;
        int frameY = 0;
        EXPECT_TRUE(OuterOrigin(m_probe, target.Window(), frameX, frameY));
        const auto [clientX, clientY] = ClientOrigin(target.Window());
        return {clientX - frameX, clientY - frameY};
    }

    // The first pixel of a grab of the client area that is not what the target drew at the
    // layer; empty when all are.
    std::string WrongPixel(const SampleTargetProcess& target, int layer) {
        const auto [cx, cy] = ClientOffset(target);
        ScreenBitmap frame;
        std::string error;
        if (!m_windows.GrabWindowPixels(target.Window(), cx, cy, kWidth, kHeight, frame, error)) {
            return error;
        }
        const sample_target::Box marker = sample_target::MarkerBox(layer, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb want = marker.Contains(x, y) ? sample_target::MarkerColour(layer)
                                                       : sample_target::LayerColour(layer);
                const Rgb got = RgbAt(frame, x, y);
                if (!SameColour(got, want, m_setup.depth)) {
                    return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                           std::to_string(got.r) + "," + std::to_string(got.g) + "," +
                           std::to_string(got.b);
                }
            }
        }
        return {};
    }

    // Waits until the grab shows the layer as drawn: the target draws again what the server
    // did not hold for it when it began keeping its pixels.
    void ExpectLayerShown(const SampleTargetProcess& target, int layer) {
        std::string wrong;
        EXPECT_TRUE(Eventually([&] { return (wrong = WrongPixel(target, layer)).empty(); }))
            << wrong;
    }
};

class X11WindowsCoveredTest : public CoveredFixture, public testing::TestWithParam<ServerSetup> {
protected:
    void SetUp() override { StartServer(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(, X11WindowsCoveredTest,
                         testing::Values(ServerSetup{24, true}, ServerSetup{24, false},
                                         ServerSetup{16, true}, ServerSetup{16, false}),
                         [](const auto& info) { return Name(info.param); });

// Covered when the run begins, and covered whole during it: every grab shows the target.
TEST_P(X11WindowsCoveredTest, WindowsAboveTheTargetNeverReachAGrab) {
    auto& target = StartPlacedTarget();
    const Cover popup(m_probe, kLeft + 30, kTop + 40, 60, 50, true);
    m_windows.PrepareGrabs(target.Window());
    ExpectLayerShown(target, 0);
    EXPECT_EQ(m_windows.ScreenGrabReason(), "");

    // A window over all of it, then the next layer drawn underneath.
    const Cover whole(m_probe, kLeft - 10, kTop - 10, kWidth + 80, kHeight + 80, false);
    EXPECT_EQ(WrongPixel(target, 0), "");
    ASSERT_TRUE(PostKey(target.Window(), "Page_Down"));
    ASSERT_TRUE(target.WaitForLine("layer 2"));
    EXPECT_EQ(WrongPixel(target, 1), "");
}

// The server gives the window new pixels when it is resized or mapped again: the grab names
// them again, so it shows what the target draws after that, not the last picture before it.
TEST(X11WindowsCovered, GrabsFollowTheWindowResizedOrMappedAgain) {
    const std::function<void(Display*, Window)> changes[] = {
        [](Display* d, Window w) { XResizeWindow(d, w, kWidth + 20, kHeight + 10); },
        [](Display* d, Window w) {
            XUnmapWindow(d, w);
            XMapWindow(d, w);
        }};
    for (const auto& change : changes) {
        CoveredFixture fixture;
        fixture.StartServer({24, false});
        auto& target = fixture.StartPlacedTarget();
        fixture.m_windows.PrepareGrabs(target.Window());
        fixture.ExpectLayerShown(target, 0);
        change(fixture.m_probe, static_cast<Window>(target.Window()));
        XSync(fixture.m_probe, False);
        ASSERT_TRUE(fixture.PostKey(target.Window(), "Page_Down"));
        ASSERT_TRUE(target.WaitForLine("layer 2"));
        fixture.ExpectLayerShown(target, 1);
        EXPECT_EQ(fixture.m_windows.ScreenGrabReason(), "");
    }
}

// A window with an alpha channel under a compositing manager: its colours come out right from
// its 32-bit pixels, and the alpha byte is not handed on as if it were one.
TEST(X11WindowsCovered, AnArgbWindowUnderACompositingManager) {
    CoveredFixture fixture;
    fixture.StartServer({24, true});
    ChildProcess manager({"xcompmgr"}, {fixture.m_server->DisplayEnv()});
    const Atom selection = XInternAtom(fixture.m_probe, "_NET_WM_CM_S0", False);
    ASSERT_TRUE(Eventually([&] { return XGetSelectionOwner(fixture.m_probe, selection) != None; }))
        << "xcompmgr did not start";
    auto& target = fixture.StartPlacedTarget({"--argb"});
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(fixture.m_probe, target.Window(), &attributes));
    ASSERT_EQ(attributes.depth, 32);
    const Cover popup(fixture.m_probe, kLeft + 30, kTop + 40, 60, 50, true);
    fixture.m_windows.PrepareGrabs(target.Window());
    fixture.ExpectLayerShown(target, 0);

    const auto [cx, cy] = fixture.ClientOffset(target);
    ScreenBitmap frame;
    std::string error;
    ASSERT_TRUE(
        fixture.m_windows.GrabWindowPixels(target.Window(), cx, cy, kWidth, kHeight, frame, error))
        << error;
    ASSERT_EQ(frame.bitsPerPixel, 32);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            ASSERT_EQ(frame.Row(y)[x * 4 + 3], 0) << "pixel (" << x << ", " << y << ")";
        }
    }
}

// Without Composite (a server without it; Xvfb at depth 8 offers none), and for a window that
// is not shown, the grab reads the screen as it always did (what covers the target shows), and
// says why.
TEST(X11WindowsCovered, WithoutItsOwnPixelsTheGrabReadsTheScreen) {
    for (const ServerSetup& setup :
         {ServerSetup{24, true, {"-extension", "Composite"}}, ServerSetup{8, false}}) {
        SCOPED_TRACE(Name(setup));
        CoveredFixture fixture;
        fixture.StartServer(setup);
        auto& target = fixture.StartPlacedTarget();
        const Cover popup(fixture.m_probe, kLeft + 30, kTop + 40, 60, 50, true);
        fixture.m_windows.PrepareGrabs(target.Window());
        const auto [cx, cy] = fixture.ClientOffset(target);
        ScreenBitmap frame;
        std::string error;
        ASSERT_TRUE(fixture.m_windows.GrabWindowPixels(target.Window(), cx, cy, kWidth, kHeight,
                                                       frame, error))
            << error;
        const auto [clientX, clientY] = fixture.ClientOrigin(target.Window());
        EXPECT_EQ(RgbAt(frame, kLeft + 40 - clientX, kTop + 50 - clientY), kCoverColour);
        EXPECT_EQ(RgbAt(frame, kWidth - 1, kHeight - 1), sample_target::LayerColour(0));
        EXPECT_NE(fixture.m_windows.ScreenGrabReason(), "");
    }

    CoveredFixture unmapped;
    unmapped.StartServer({24, false});
    auto& hidden = unmapped.StartPlacedTarget();
    unmapped.m_windows.PrepareGrabs(hidden.Window());
    unmapped.ExpectLayerShown(hidden, 0);
    XUnmapWindow(unmapped.m_probe, hidden.Window());
    XSync(unmapped.m_probe, False);
    ScreenBitmap frame;
    EXPECT_TRUE(Eventually([&] {
        std::string e;
        return unmapped.m_windows.GrabWindowPixels(hidden.Window(), 0, 0, 10, 10, frame, e) &&
               unmapped.m_windows.ScreenGrabReason() != "";
    }));
    EXPECT_EQ(RgbAt(frame, 5, 5), (Rgb{0, 0, 0})) << "the screen behind it";
}

} // namespace
