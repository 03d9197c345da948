// Grabs and watches on the setups people have beyond one output at scale 1: two outputs side by
// side, and one at a fractional scale. Where an output lies comes from the compositor's layout,
// and a frame holds each output's part of the rectangle.
#include "SwayFixture.h"

#include <chrono>
#include <optional>
#include <sstream>
#include <thread>

#include "base/Keys.h"

namespace {

using sample_target::LayerColour;
using sample_target::MarkerBox;
using sample_target::MarkerColour;
using sample_target::Rgb;

constexpr int kWidth = 200; // the sample target's window
constexpr int kHeight = 150;
constexpr Rgb kBlack{0, 0, 0};

// The first mismatch of a frame of the sample target's own pixels (frame pixel x, y is the
// window's x, y) with its first layer, where columns from blackFrom on lie on no output and
// must be black; empty when it matches. margin: how close to an edge of the marker or the
// window a pixel may differ, as a scaled output blends neighbours there.
std::string FirstMismatch(const ScreenBitmap& frame, int blackFrom, int margin) {
    const sample_target::Box box = MarkerBox(0, kWidth, kHeight);
    const auto nearEdge = [margin](int v, int edge) {
        return v >= edge - margin && v < edge + margin;
    };
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            const std::uint8_t* p = frame.Row(y) + x * 4;
            const Rgb seen{p[2], p[1], p[0]};
            Rgb wanted = kBlack;
            if (x < blackFrom) {
                if (margin > 0 &&
                    (nearEdge(x, 0) || nearEdge(x, kWidth) || nearEdge(y, 0) ||
                     nearEdge(y, kHeight) || nearEdge(x, box.x) || nearEdge(x, box.x + box.w) ||
                     nearEdge(y, box.y) || nearEdge(y, box.y + box.h))) {
                    continue;
                }
                wanted = box.Contains(x, y) ? MarkerColour(0) : LayerColour(0);
            } else if (nearEdge(x, blackFrom)) {
                continue;
            }
            if (!(seen == wanted)) {
                std::ostringstream out;
                out << "pixel " << x << "," << y << " is " << int(seen.r) << "," << int(seen.g)
                    << "," << int(seen.b) << ", not " << int(wanted.r) << "," << int(wanted.g)
                    << "," << int(wanted.b);
                return out.str();
            }
        }
    }
    return {};
}

class SwayOutputsFixture : public SwayFixture {
protected:
    // A sample target of 200 x 150, moved to x, y.
    struct Placed {
        SampleTargetProcess* target = nullptr;
        WindowId window = kNoWindow;
        std::optional<SwaySession::View> view; // none when it did not come or move
    };
    Placed StartTargetAt(int x, int y, std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--size", "200x150"});
        Placed placed;
        std::tie(placed.target, placed.window) = StartTarget(args);
        if (placed.window != kNoWindow) {
            placed.view = MoveTo(placed.window, placed.target->Process().Pid(), x, y);
        }
        return placed;
    }

    // The first mismatch (FirstMismatch) of a grab of the window's own pixels (inside the
    // border, below the title bar), or the grab's error; empty once they match. The outputs
    // repaint a moved window a little after the tree has it, so it waits for that.
    std::string ContentMismatch(WindowId window, const SwaySession::View& view, int blackFrom,
                                int margin) {
        const int border = (view.w - kWidth) / 2;
        std::string mismatch;
        for (int i = 0; i < 100; ++i) {
            ScreenBitmap frame;
            std::string error;
            if (!m_desktop->GrabWindowPixels(window, border, view.decoHeight, kWidth, kHeight,
                                             frame, error)) {
                return "no frame: " + error;
            }
            if (frame.width != kWidth || frame.height != kHeight) {
                return "a frame of " + std::to_string(frame.width) + " x " +
                       std::to_string(frame.height);
            }
            mismatch = FirstMismatch(frame, blackFrom, margin);
            if (mismatch.empty()) {
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return mismatch;
    }
};

// HEADLESS-1 at 0, 0 and HEADLESS-2 right of it at 800, 0, both 800 x 600.
class SwayTwoOutputs : public SwayOutputsFixture {
    void Configure(SwaySession::Options& options) override {
        options.width = 800;
        options.height = 600;
        options.second = SwaySession::Options::Output{800, 600, 800, 0, 1};
    }
};

TEST_F(SwayTwoOutputs, AWindowOnTheSecondOutputOrAcrossBothIsGrabbedWhole) {
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    const int pid = target->Process().Pid();
    for (const int x : {1000, 700}) {
        SCOPED_TRACE("the window at x = " + std::to_string(x));
        const auto view = MoveTo(window, pid, x, 100);
        ASSERT_TRUE(view);
        EXPECT_EQ(ContentMismatch(window, *view, kWidth, 0), "");
    }
}

TEST_F(SwayTwoOutputs, APartBeyondEveryOutputIsBlackAndARectangleOnNoneIsAnError) {
    const Placed placed = StartTargetAt(1500, 100);
    ASSERT_TRUE(placed.view);
    const SwaySession::View& view = *placed.view;
    const int border = (view.w - kWidth) / 2;
    // The window's columns from the layout's right edge (x = 1600) on are on no output.
    EXPECT_EQ(ContentMismatch(placed.window, view, 1600 - (view.x + border), 0), "");

    // Below both outputs: no frame at all, rather than a black one.
    ScreenBitmap frame;
    std::string error;
    EXPECT_FALSE(m_desktop->GrabWindowPixels(placed.window, 0, 600, 20, 20, frame, error));
    EXPECT_NE(error.find("no output"), std::string::npos) << error;
}

TEST_F(SwayTwoOutputs, TheWatchSeesPixelsChangeOnTheSecondOutput) {
    const auto [target, window, view] = StartTargetAt(1000, 100, {"--draw-delay", "3000"});
    ASSERT_TRUE(view);
    // Shown where it was moved to before the watch begins, so that the move is no change.
    ASSERT_EQ(ContentMismatch(window, *view, kWidth, 0), "");
    const int border = (view->w - kWidth) / 2;
    bool changed = false;
    const auto watch = m_desktop->WatchWindow(
        window, WatchArea{border + 10, view->decoHeight + 10, 100, 80}, [&] { changed = true; });
    ASSERT_TRUE(watch);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(watch->Flush()) << "nothing changed yet";
    KeySequence keys;
    std::string error;
    ASSERT_TRUE(ParseKeys("Page_Down", keys, error)) << error;
    ASSERT_TRUE(m_desktop->PostKey(window, keys.front(), error)) << error;
    ASSERT_TRUE(target->WaitForLine("layer 2"));
    // The title changes at once, and the watch tells of that too: taken in before the pixels.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    watch->Flush();
    changed = false;
    ASSERT_TRUE(target->WaitForLine("drawn 2", 1, std::chrono::seconds(10)));
    EXPECT_TRUE(Reported(*watch, changed, std::chrono::seconds(5))) << "the pixel change";
}

// One output of 1600 x 1200 pixels at scale 1.5: 1066 x 800 in the layout.
class SwayFractionalScale : public SwayOutputsFixture {
    void Configure(SwaySession::Options& options) override {
        options.width = 1600;
        options.height = 1200;
        options.scale = 1.5;
    }
};

TEST_F(SwayFractionalScale, AWindowInTheBottomRightCornerIsGrabbedAtItsLayoutSize) {
    const Placed placed = StartTargetAt(840, 620);
    ASSERT_TRUE(placed.view);
    EXPECT_EQ(ContentMismatch(placed.window, *placed.view, kWidth, 2), "");
}

} // namespace
