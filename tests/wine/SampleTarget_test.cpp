// The Win32 sample target that the whole-run tests rely on: real key presses step through its
// layers, each shown with its own title and pixels, and logged as real (not posted).
#include "WineRun.h"

// After GoogleTest: Xlib's macros clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace wine_e2e {
namespace {

using SampleTargetTest = WineRunTest;

// Where the target's client area differs from what it should show for the layer; empty when
// it shows it.
std::string WrongPixel(DesktopUser& user, const wine::Rect& client, int layer) {
    Display* display = user.XDisplay();
    XImage* image = XGetImage(display, DefaultRootWindow(display), client.x, client.y,
                              static_cast<unsigned>(client.w), static_cast<unsigned>(client.h),
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
        return "no image";
    }
    std::string wrong;
    for (int y = 0; y < client.h && wrong.empty(); ++y) {
        for (int x = 0; x < client.w && wrong.empty(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y); // depth 24: 0xRRGGBB
            const sample_target::Rgb got{static_cast<std::uint8_t>(pixel >> 16),
                                         static_cast<std::uint8_t>(pixel >> 8),
                                         static_cast<std::uint8_t>(pixel)};
            if (got != e2e::TargetPixel(layer, x, y)) {
                wrong = std::to_string(x) + "," + std::to_string(y);
            }
        }
    }
    XDestroyImage(image);
    return wrong;
}

TEST_F(SampleTargetTest, RealKeysStepThroughTheLayersAndStayOnTheLast) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--titles", "One,Two,Three"}));
    EXPECT_EQ(WrongPixel(session.User(), targetLayout.client, 0), "");
    // Keys go where the pointer is; the click makes the target the foreground window.
    ASSERT_NO_FATAL_FAILURE(ClickOntoTarget());

    const struct {
        const char* key;
        int layer;
        const char* title;
    } steps[] = {
        {"Next", 1, "Two"}, {"Next", 2, "Three"}, {"Next", 2, "Three"}, {"Home", 0, "One"}};
    int presses = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.key) + " to layer " + std::to_string(step.layer + 1));
        session.User().Key(step.key);
        ++presses;
        ASSERT_TRUE(session.WaitFor(
            [&] { return static_cast<int>(KeysReceived().size()) == presses; }, kSlowWine));
        EXPECT_TRUE(session.WaitFor(
            [&] { return session.User().Title(target->Window()) == step.title; }, kSlowWine));
        // Wine hands a window's pixels to the X server a moment after it painted them.
        std::string wrong;
        EXPECT_TRUE(session.WaitFor(
            [&] {
                return (wrong = WrongPixel(session.User(), targetLayout.client, step.layer))
                    .empty();
            },
            kSlowWine))
            << "first wrong pixel at " << wrong;
    }
    EXPECT_EQ(KeysReceived(), (std::vector<std::string>{"press Next real", "press Next real",
                                                        "press Next real", "press Home real"}));
    std::vector<std::string> layers;
    for (const std::string& line : target->LogLines()) {
        if (line.rfind("layer ", 0) == 0) {
            layers.push_back(line);
        }
    }
    EXPECT_EQ(layers, (std::vector<std::string>{"layer 2", "layer 3", "layer 1"}));
}

// A slow target: each key takes effect --react-delay after it came, in order.
TEST_F(SampleTargetTest, ReactDelayHoldsEachKeyBackThatLong) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3", "--react-delay", "600"}));
    ASSERT_NO_FATAL_FAILURE(ClickOntoTarget());
    const auto pressed = std::chrono::steady_clock::now();
    session.User().Key("Next");
    session.User().Key("Next");
    ASSERT_TRUE(session.WaitFor([&] { return KeysReceived().size() == 2; }, kSlowWine));
    ASSERT_TRUE(target->WaitForLine("layer 3", 1, kSlowWine));
    EXPECT_GE(std::chrono::steady_clock::now() - pressed, 600ms);
    // Wine gives the new title to the X server a moment after the target logged its layer.
    EXPECT_TRUE(session.WaitFor(
        [&] { return session.User().Title(target->Window()) == "Layer 3 of 3"; }, kSlowWine))
        << "title " << session.User().Title(target->Window());
    const auto lines = target->LogLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"layer 2", "layer 3"}));
}

} // namespace
} // namespace wine_e2e
