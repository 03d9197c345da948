// Pick on sway: overlay surfaces of the layer shell take the pointer and the keyboard above every
// window; a drag gives the window under the press and both points from its outer corner, the
// arrow keys move the pointer by one pixel and Enter presses and releases, Escape and the right
// button cancel. The seat is driven with sway's own cursor commands and a virtual keyboard.
#include "SwayFixture.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <future>
#include <thread>

#include "desktop/sway/WaylandConnection.h"
#include "desktop/sway/WaylandVirtualKeyboard.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

using sample_target::LayerColour;

// A pointer device of the test's own on the seat: sway's "seat cursor set" moves the cursor
// without telling the surface under it, as no real pointer does.
class TestPointer {
public:
    TestPointer() {
        std::string error;
        if (!m_connection.Open(error) || m_connection.PointerManager() == nullptr) {
            ADD_FAILURE() << "no virtual pointer: " << error;
            return;
        }
        m_pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
            m_connection.PointerManager(), m_connection.Seat());
        m_connection.Roundtrip();
    }
    ~TestPointer() {
        if (m_pointer != nullptr) {
            zwlr_virtual_pointer_v1_destroy(m_pointer);
            m_connection.Roundtrip();
        }
    }
    TestPointer(const TestPointer&) = delete;
    TestPointer& operator=(const TestPointer&) = delete;

    // To (x, y) of a layout of layoutW x layoutH.
    void MoveTo(int x, int y, int layoutW, int layoutH) {
        zwlr_virtual_pointer_v1_motion_absolute(
            m_pointer, Now(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
            static_cast<std::uint32_t>(layoutW), static_cast<std::uint32_t>(layoutH));
        Frame();
    }
    void LeftButton(bool down) {
        zwlr_virtual_pointer_v1_button(m_pointer, Now(), 0x110, // BTN_LEFT
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED
                                            : WL_POINTER_BUTTON_STATE_RELEASED);
        Frame();
    }

private:
    static std::uint32_t Now() {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    void Frame() {
        zwlr_virtual_pointer_v1_frame(m_pointer);
        m_connection.Roundtrip();
    }

    WaylandConnection m_connection;
    zwlr_virtual_pointer_v1* m_pointer = nullptr;
};

class SwayPick : public SwayFixture {
protected:
    void SetUp() override {
        SwayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The pick reads the fixture's desktop's connection on its own thread: the test looks
        // through a connection of its own.
        m_observer = std::make_unique<SwayDesktop>(
            [](int, std::function<void()>) { return std::shared_ptr<void>(); },
            [](std::uint64_t) { return false; });
        std::string error;
        ASSERT_TRUE(m_observer->Open(error)) << error;
    }
    void TearDown() override {
        m_observer.reset();
        SwayFixture::TearDown();
    }

    // The target's pixel at (x, y) from its outer corner.
    std::optional<sample_target::Rgb> ColourAt(WindowId window, int x, int y) {
        ScreenBitmap frame;
        std::string error;
        if (!m_observer->GrabWindowPixels(window, x, y, 1, 1, frame, error)) {
            return std::nullopt;
        }
        return PixelAt(frame, 0, 0);
    }

    // Waits until the pixel shows the colour; the colour it shows then.
    std::optional<sample_target::Rgb> WaitForColour(WindowId window, int x, int y,
                                                    sample_target::Rgb wanted) {
        std::optional<sample_target::Rgb> seen;
        for (int i = 0; i < 200; ++i) {
            seen = ColourAt(window, x, y);
            if (seen && *seen == wanted) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return seen;
    }

    struct Result {
        bool picked = false;
        PickedDrag drag;
        std::string error;
    };

    // Starts a pick on a thread of its own, and waits until its shade covers the target's pixel
    // at (x, y) from its outer corner: from then on the pick has the seat.
    std::future<Result> StartPick(WindowId window, int x, int y) {
        std::future<Result> pick = std::async(std::launch::async, [this] {
            Result result;
            result.picked = m_desktop->PickDrag(result.drag, result.error);
            return result;
        });
        for (int i = 0; i < 200; ++i) {
            const std::optional<sample_target::Rgb> seen = ColourAt(window, x, y);
            if (seen && !(*seen == LayerColour(0))) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return pick;
    }

    bool Seat(const std::string& command) { return m_sway->Command("seat - cursor " + command); }

    // Keys from a virtual keyboard of the test's own: they go where the keyboard focus is.
    void Keys(std::initializer_list<std::uint32_t> keysyms) {
        WaylandConnection connection;
        std::string error;
        ASSERT_TRUE(connection.Open(error)) << error;
        WaylandVirtualKeyboard keyboard(connection);
        ASSERT_TRUE(keyboard.Open(error)) << error;
        for (const std::uint32_t keysym : keysyms) {
            ASSERT_TRUE(keyboard.SendKeysym(keysym, 0, error)) << error;
        }
    }

    static Result Outcome(std::future<Result>& pick) {
        if (pick.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the pick did not end";
            std::abort(); // the pick's thread would outlive the fixture
        }
        return pick.get();
    }

    std::unique_ptr<SwayDesktop> m_observer;
};

TEST_F(SwayPick, ADragGivesTheWindowUnderThePressAndBothPointsFromItsOuterCorner) {
    ASSERT_TRUE(m_desktop->CanPickAndShow());
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    const auto view = MoveTo(window, target->Process().Pid(), 300, 200);
    ASSERT_TRUE(view);
    const int border = (view->w - 200) / 2;
    const int titleBar = view->decoHeight;
    std::future<Result> pick = StartPick(window, border + 20, titleBar + 20);
    // The default output: 1024 x 768.
    TestPointer pointer;
    pointer.MoveTo(320, 200 + titleBar + 30, 1024, 768);
    pointer.LeftButton(true);
    pointer.MoveTo(450, 200 + titleBar + 100, 1024, 768);
    // The dragged rectangle is outlined meanwhile: the white middle of the line two pixels left
    // of its left edge, above the shade.
    constexpr sample_target::Rgb kWhite{0xFF, 0xFF, 0xFF};
    EXPECT_EQ(WaitForColour(window, 18, titleBar + 60, kWhite), kWhite);
    pointer.LeftButton(false);
    const Result result = Outcome(pick);
    ASSERT_TRUE(result.picked) << result.error;
    EXPECT_EQ(result.drag.window, window);
    EXPECT_EQ(result.drag.pressX, 20);
    EXPECT_EQ(result.drag.pressY, titleBar + 30);
    EXPECT_EQ(result.drag.releaseX, 150);
    EXPECT_EQ(result.drag.releaseY, titleBar + 100);
}

TEST_F(SwayPick, EnterPressesAndReleasesAndTheArrowsMoveByOnePixel) {
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    const auto view = MoveTo(window, target->Process().Pid(), 300, 200);
    ASSERT_TRUE(view);
    const int titleBar = view->decoHeight;
    std::future<Result> pick = StartPick(window, 20, titleBar + 20);
    ASSERT_TRUE(Seat("set 340 " + std::to_string(200 + titleBar + 40)));
    Keys({XKB_KEY_Return, XKB_KEY_Right, XKB_KEY_Right, XKB_KEY_Right, XKB_KEY_Down, XKB_KEY_Left,
          XKB_KEY_Return});
    const Result result = Outcome(pick);
    ASSERT_TRUE(result.picked) << result.error;
    EXPECT_EQ(result.drag.window, window);
    EXPECT_EQ(result.drag.pressX, 40);
    EXPECT_EQ(result.drag.pressY, titleBar + 40);
    EXPECT_EQ(result.drag.releaseX, 42);
    EXPECT_EQ(result.drag.releaseY, titleBar + 41);
}

TEST_F(SwayPick, EscapeOrTheRightButtonCancelsWithNoError) {
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    const auto view = MoveTo(window, target->Process().Pid(), 300, 200);
    ASSERT_TRUE(view);
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "the right button");
        std::future<Result> pick = StartPick(window, 20, view->decoHeight + 20);
        ASSERT_TRUE(Seat("set 340 300"));
        if (escape) {
            Keys({XKB_KEY_Escape});
        } else {
            ASSERT_TRUE(Seat("press button3"));
            ASSERT_TRUE(Seat("release button3"));
        }
        const Result result = Outcome(pick);
        EXPECT_FALSE(result.picked);
        EXPECT_EQ(result.error, "");
        // Gone with the pick: the window's own colour again.
        EXPECT_EQ(WaitForColour(window, 20, view->decoHeight + 20, LayerColour(0)), LayerColour(0));
    }
}

} // namespace
