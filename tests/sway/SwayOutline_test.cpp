// Show's outline on sway: overlay surfaces of the layer shell just outside the rectangle, above
// the target, on each output the outline meets, gone with the outline.
#include "SwayFixture.h"

#include <chrono>
#include <thread>

namespace {

using sample_target::LayerColour;
using sample_target::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

// HEADLESS-1 at 0, 0 and HEADLESS-2 right of it at 800, 0, both 800 x 600.
class SwayOutline : public SwayFixture {
    void Configure(SwaySession::Options& options) override {
        options.width = 800;
        options.height = 600;
        options.second = SwaySession::Options::Output{800, 600, 800, 0, 1};
    }

protected:
    // Grabs the rectangle and its outline's place (3 pixels around it) until the pixels at the
    // given places of that grab are the wanted ones; the first that is not, once time is up.
    std::string WaitForPixels(WindowId window, int x, int y, int w, int h,
                              const std::vector<std::pair<std::pair<int, int>, Rgb>>& wanted) {
        std::string mismatch;
        for (int i = 0; i < 100; ++i) {
            ScreenBitmap frame;
            std::string error;
            if (!m_desktop->GrabWindowPixels(window, x - 3, y - 3, w + 6, h + 6, frame, error)) {
                return "no frame: " + error;
            }
            mismatch.clear();
            for (const auto& [at, colour] : wanted) {
                const Rgb seen = PixelAt(frame, at.first, at.second);
                if (!(seen == colour)) {
                    mismatch = "pixel " + std::to_string(at.first) + "," +
                               std::to_string(at.second) + " is " + std::to_string(seen.r) + "," +
                               std::to_string(seen.g) + "," + std::to_string(seen.b);
                    break;
                }
            }
            if (mismatch.empty()) {
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return mismatch;
    }
};

TEST_F(SwayOutline, ALineOfBlackWhiteBlackAroundTheRectangleOnBothOutputsUntilItGoes) {
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    // Across both outputs: its left edge on the first, its right edge on the second.
    const auto view = MoveTo(window, target->Process().Pid(), 700, 100);
    ASSERT_TRUE(view);
    const int x = (view->w - 200) / 2;
    const int y = view->decoHeight;
    const int w = 200;
    const int h = 150;
    // The layer's own colour inside; outside, from the left, right, top and bottom edges in:
    // black, white, black.
    const Rgb layer = LayerColour(0);
    const std::vector<std::pair<std::pair<int, int>, Rgb>> outlined = {
        {{3, 60}, layer},       {{0, 60}, kBlack},     {{1, 60}, kWhite},
        {{2, 60}, kBlack},      {{w + 5, 60}, kBlack}, {{w + 4, 60}, kWhite},
        {{w + 3, 60}, kBlack},  {{w + 2, 60}, layer},  {{50, 0}, kBlack},
        {{50, 1}, kWhite},      {{150, 1}, kWhite},    {{150, h + 4}, kWhite},
        {{150, h + 3}, kBlack}, {{150, h + 2}, layer}};
    {
        const std::unique_ptr<IOutline> outline = m_desktop->ShowOutline(window, x, y, w, h);
        ASSERT_TRUE(outline);
        EXPECT_EQ(WaitForPixels(window, x, y, w, h, outlined), "");
    }
    // Gone with the outline: the border of the window is there again (sway's is not white).
    EXPECT_EQ(WaitForPixels(window, x, y, w, h, {{{3, 60}, layer}}), "");
    ScreenBitmap frame;
    std::string error;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(m_desktop->GrabWindowPixels(window, x - 3, y - 3, w + 6, h + 6, frame, error))
            << error;
        if (!(PixelAt(frame, 1, 60) == kWhite) && !(PixelAt(frame, w + 4, 60) == kWhite)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(PixelAt(frame, 1, 60), kWhite);
    EXPECT_NE(PixelAt(frame, w + 4, 60), kWhite);

    // A window that is gone has no outline.
    target->Process().Stop();
    for (int i = 0; i < 200 && m_sway->FindView(target->Process().Pid()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(m_desktop->ShowOutline(window, x, y, w, h));
}

} // namespace
