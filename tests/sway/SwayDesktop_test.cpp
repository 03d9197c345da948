// The sway desktop backend against a real headless sway and the Wayland sample target.
#include "SwayFixture.h"

#include <chrono>
#include <thread>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "base/Keys.h"

namespace {

// The one chord a description names ("Page_Down", "ctrl+shift+a").
KeyChord Chord(const char* description) {
    KeySequence keys;
    std::string error;
    EXPECT_TRUE(ParseKeys(description, keys, error)) << error;
    return keys.empty() ? KeyChord{} : keys.front();
}
using sample_target::LayerColour;
using sample_target::MarkerBox;
using sample_target::MarkerColour;
using sample_target::Rgb;

TEST_F(SwayFixture, FocusedTargetGivesItsTitleAndAFrameFromTheTitleBarCorner) {
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    EXPECT_EQ(m_desktop->GetForegroundWindow(), window);
    EXPECT_EQ(m_desktop->GetWindowText(window), "Layer 1 of 3");

    const auto view = m_sway->FindView(target->Process().Pid());
    ASSERT_TRUE(view);
    const int border = (view->w - 200) / 2;
    const int titleBar = view->decoHeight;
    ASSERT_GT(titleBar, 0);
    ScreenBitmap frame;
    std::string error;
    ASSERT_TRUE(
        m_desktop->GrabWindowPixels(window, 0, 0, view->w, titleBar + view->h, frame, error))
        << error;
    ASSERT_EQ(frame.width, view->w);
    ASSERT_EQ(frame.height, titleBar + view->h);
    // X, Y = 0, 0 is the title bar's top-left corner; the window's own pixels begin below the
    // title bar and inside the border.
    EXPECT_EQ(PixelAt(frame, 0, 0), kFocusedTitleEdge);
    EXPECT_EQ(PixelAt(frame, 5, 5), kFocusedTitleBar);
    EXPECT_NE(PixelAt(frame, border, titleBar - 1), LayerColour(0));
    EXPECT_EQ(PixelAt(frame, border, titleBar), LayerColour(0));
    EXPECT_NE(PixelAt(frame, border - 1, titleBar), LayerColour(0));
    const sample_target::Box box = MarkerBox(0, 200, 150);
    EXPECT_EQ(PixelAt(frame, border + box.x, titleBar + box.y), MarkerColour(0));
    EXPECT_EQ(PixelAt(frame, border + box.x - 1, titleBar + box.y), LayerColour(0));

    // One pixel up and left is no longer the title bar.
    ASSERT_TRUE(m_desktop->GrabWindowPixels(window, -1, -1, 2, 2, frame, error)) << error;
    EXPECT_NE(PixelAt(frame, 0, 0), kFocusedTitleEdge);
    EXPECT_EQ(PixelAt(frame, 1, 1), kFocusedTitleEdge);

    // A rectangle inside the window, off its corner: exactly its size, its pixels.
    ASSERT_TRUE(
        m_desktop->GrabWindowPixels(window, border + box.x, titleBar + box.y, 3, 2, frame, error));
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(frame.height, 2);
    EXPECT_EQ(PixelAt(frame, 2, 1), MarkerColour(0));
}

TEST_F(SwayFixture, KeysReachTheFocusedTargetAndFailForAnUnfocusedOne) {
    const auto [first, firstWindow] = StartTarget({"--size", "200x150"});
    ASSERT_NE(firstWindow, kNoWindow);
    std::string error;
    ASSERT_TRUE(m_desktop->PostKey(firstWindow, Chord("Page_Down"), error)) << error;
    ASSERT_TRUE(first->WaitForLine("layer 2"));
    EXPECT_TRUE(first->WaitForLine("press Next real"));
    EXPECT_EQ(m_desktop->GetWindowText(firstWindow), "Layer 2 of 3");
    ASSERT_TRUE(m_desktop->PostKey(firstWindow, Chord("Home"), error)) << error;
    EXPECT_TRUE(first->WaitForLine("layer 1"));

    // A chord: the modifiers reach the target with the key.
    ASSERT_TRUE(m_desktop->PostKey(firstWindow, Chord("ctrl+shift+a"), error)) << error;
    EXPECT_TRUE(first->WaitForLine("press a real mods 0x5"));

    // Another window takes the focus: a key meant for the first fails and reaches nobody.
    const auto [second, secondWindow] = StartTarget({"--size", "100x80"});
    ASSERT_NE(secondWindow, kNoWindow);
    ASSERT_EQ(m_desktop->GetForegroundWindow(), secondWindow);
    const std::size_t firstLines = first->LogLines().size();
    error.clear();
    EXPECT_FALSE(m_desktop->PostKey(firstWindow, Chord("Page_Down"), error));
    EXPECT_NE(error.find("focus"), std::string::npos) << error;
    ASSERT_TRUE(m_desktop->PostKey(secondWindow, Chord("End"), error)) << error;
    EXPECT_TRUE(second->WaitForLine("press End real"));
    EXPECT_EQ(first->LogLines().size(), firstLines);
}

TEST_F(SwayFixture, AGoneTargetHasNoTitleAndNoFrame) {
    auto [target, window] = StartTarget({});
    ASSERT_NE(window, kNoWindow);
    target->Process().Stop();
    for (int i = 0; i < 200 && m_sway->FindView(target->Process().Pid()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(m_desktop->GetWindowText(window), "");
    ScreenBitmap frame;
    std::string error;
    EXPECT_FALSE(m_desktop->GrabWindowPixels(window, 0, 0, 10, 10, frame, error));
    EXPECT_EQ(error, kTargetGoneError);
    EXPECT_FALSE(m_desktop->PostKey(window, Chord("Home"), error));
}

TEST_F(SwayFixture, TheWatchReportsATitleChangeAndAPixelChange) {
    // Title first, pixels five seconds later.
    const auto [target, window] = StartTarget({"--size", "200x150", "--draw-delay", "5000"});
    ASSERT_NE(window, kNoWindow);
    // An empty area: no pixels to watch, so only sway's window event can tell the title.
    bool titleChanged = false;
    const auto titleWatch =
        m_desktop->WatchWindow(window, WatchArea{}, [&] { titleChanged = true; });
    ASSERT_TRUE(titleWatch);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(titleWatch->Flush()) << "nothing changed yet";
    EXPECT_FALSE(titleChanged) << "nothing changed yet";

    std::string error;
    ASSERT_TRUE(m_desktop->PostKey(window, Chord("Page_Down"), error)) << error;
    ASSERT_TRUE(target->WaitForLine("layer 2"));
    EXPECT_TRUE(Reported(*titleWatch, titleChanged, std::chrono::seconds(5))) << "the title change";

    // The pixels follow later; a watch on an area of the window sees them.
    bool pixelsChanged = false;
    const auto pixelWatch =
        m_desktop->WatchWindow(window, WatchArea{10, 40, 100, 80}, [&] { pixelsChanged = true; });
    ASSERT_TRUE(pixelWatch);
    ASSERT_TRUE(target->WaitForLine("drawn 2", 1, std::chrono::seconds(10)));
    EXPECT_TRUE(Reported(*pixelWatch, pixelsChanged, std::chrono::seconds(5)))
        << "the pixel change";
}

// An output at scale 2: the rectangle is in layout units, and the frame has exactly its size,
// sampled from the output's pixels.
class SwayScaledOutput : public SwayFixture {
    void Configure(SwaySession::Options& options) override { options.scale = 2; }
};

TEST_F(SwayScaledOutput, TheFrameHasTheSizeAskedForAndTheWindowsPixels) {
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    const auto view = m_sway->FindView(target->Process().Pid());
    ASSERT_TRUE(view);
    const int border = (view->w - 200) / 2;
    const sample_target::Box box = MarkerBox(0, 200, 150);
    ScreenBitmap frame;
    std::string error;
    ASSERT_TRUE(
        m_desktop->GrabWindowPixels(window, border, view->decoHeight, 200, 150, frame, error))
        << error;
    ASSERT_EQ(frame.width, 200);
    ASSERT_EQ(frame.height, 150);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 200; ++x) {
            ASSERT_EQ(PixelAt(frame, x, y), box.Contains(x, y) ? MarkerColour(0) : LayerColour(0))
                << x << "," << y;
        }
    }
}

// A rotated output: refused with a message, never a frame turned on its side.
class SwayRotatedOutput : public SwayFixture {
    void Configure(SwaySession::Options& options) override { options.transform = "90"; }
};

TEST_F(SwayRotatedOutput, AGrabIsRefusedWithAMessage) {
    const auto [target, window] = StartTarget({"--size", "200x150"});
    ASSERT_NE(window, kNoWindow);
    ScreenBitmap frame;
    std::string error;
    EXPECT_FALSE(m_desktop->GrabWindowPixels(window, 0, 0, 20, 20, frame, error));
    EXPECT_NE(error.find("rotated"), std::string::npos) << error;
}

TEST(SwayTree, TheOuterFrameTakesInTheTitleBarAndOwnWindowsAreKnown) {
    const std::string tree = R"({"id":1,"type":"root","name":"root","nodes":[
        {"id":3,"type":"output","name":"HEADLESS-1","nodes":[
          {"id":4,"type":"workspace","name":"1","nodes":[
            {"id":5,"type":"con","name":"tiled","pid":10,"focused":false,
             "rect":{"x":0,"y":25,"width":1024,"height":743},
             "deco_rect":{"x":0,"y":0,"width":1024,"height":25},"nodes":[]}],
           "floating_nodes":[
            {"id":6,"type":"floating_con","name":"float","pid":11,"focused":true,"window":4194307,
             "rect":{"x":409,"y":309,"width":206,"height":153},
             "deco_rect":{"x":409,"y":284,"width":206,"height":25},"nodes":[]},
            {"id":7,"type":"floating_con","name":null,"pid":12,
             "rect":{"x":5,"y":6,"width":7,"height":8},
             "deco_rect":{"x":0,"y":0,"width":0,"height":0}}]}]}]})";
    const auto views = ParseSwayViews(tree);
    ASSERT_TRUE(views);
    ASSERT_EQ(views->size(), 3u);
    EXPECT_EQ((*views)[0].outer, (SwayRect{0, 0, 1024, 768}));
    EXPECT_EQ((*views)[1].outer, (SwayRect{409, 284, 206, 178}));
    EXPECT_TRUE((*views)[1].focused);
    EXPECT_EQ((*views)[1].x11Window, 4194307u);
    EXPECT_EQ((*views)[2].outer, (SwayRect{5, 6, 7, 8}));
    EXPECT_EQ((*views)[2].name, "");
    EXPECT_FALSE(ParseSwayViews("[1,2"));
    EXPECT_FALSE(ParseSwayViews(R"({"nodes":[{"pid":"x","type":"con"}]})"));
}
} // namespace
