// Whole capture runs of the real program over the sample target, started with real clicks:
// the frames on disk, the captions shown, and the keys the target received.
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include "E2e.h"
#include "JpegDecode.h"

namespace e2e {
namespace {

using sample_target::Rgb;

// The target's client area, 320 x 240 below openbox's title bar.
constexpr int kTargetW = 320;
constexpr int kTargetH = 240;

class CaptureRunTest : public AppTest {
protected:
    // Starts the target, then the program with a rectangle that is exactly the target's client
    // area and frames named <folder>/frames/layerNNNN.
    void StartBoth(std::vector<std::string> targetArgs, AppSettings settings) {
        targetArgs.insert(targetArgs.end(), {"--pos", "100,200", "--size", "320x240"});
        target = session.StartTarget(targetArgs);
        ASSERT_NE(target, nullptr);
        const auto client = session.User().GeometryOf(target->Window());
        const auto frame = session.User().FrameGeometryOf(target->Window());
        ASSERT_TRUE(client && frame);
        targetClient = *client;
        settings.x = client->x - frame->x;
        settings.y = client->y - frame->y;
        settings.w = kTargetW;
        settings.h = kTargetH;
        if (settings.imgBase.empty()) {
            std::filesystem::create_directory(session.Folder() / "frames");
            settings.imgBase = session.Folder() / "frames/layer";
        }
        session.WriteConfig(settings.Text());
        ASSERT_TRUE(session.Launch()) << session.LaunchError();
    }

    // Start!, then a click onto the target, as the button's label asks.
    void StartRun() {
        const Point start = MainButton(IDC_START);
        session.ClickMain(start.x, start.y);
        session.User().ClickAt(targetClient.x + kTargetW / 2, targetClient.y + kTargetH / 2);
    }

    bool WaitForCaption(const std::string& caption, std::chrono::milliseconds timeout = 10s) {
        return session.WaitFor(
            [&] {
                const auto& seen = session.Captions();
                return std::find(seen.begin() + 1, seen.end(), caption) != seen.end();
            },
            timeout);
    }

    // The key lines of the target's log: "press Home real", "release Next real", ...
    std::vector<std::string> KeysReceived() const {
        std::vector<std::string> keys;
        for (const std::string& line : target->LogLines()) {
            if (line.rfind("press ", 0) == 0 || line.rfind("release ", 0) == 0) {
                keys.push_back(line);
            }
        }
        return keys;
    }

    std::vector<std::string> Frames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(session.Folder() / "frames")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string FramePath(const std::string& name) const {
        return session.Folder() / ("frames/" + name);
    }

    std::unique_ptr<SampleTargetProcess> target;
    DesktopUser::Geometry targetClient;
};

std::vector<std::string> HomeThenPageDowns(int count) {
    std::vector<std::string> keys = {"press Home real", "release Home real"};
    for (int i = 0; i < count; ++i) {
        keys.insert(keys.end(), {"press Next real", "release Next real"});
    }
    return keys;
}

// What the sample target shows for a layer (counted from 0) at (x, y) of its client area.
Rgb Expected(int layer, int x, int y) {
    return sample_target::MarkerBox(layer, kTargetW, kTargetH).Contains(x, y)
               ? sample_target::MarkerColour(layer)
               : sample_target::LayerColour(layer);
}

std::string Describe(Rgb c) {
    std::ostringstream out;
    out << std::hex << "#" << (c.r << 16 | c.g << 8 | c.b);
    return out.str();
}

TEST_F(CaptureRunTest, SavesEveryLayerThenStopsWhereTheTitleStopsChanging) {
    AppSettings settings;
    settings.imgType = 1; // BMP: the pixels exactly as grabbed
    settings.pause = 200;
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "4"}, settings));

    StartRun();
    ASSERT_TRUE(session.WaitFor(
        [&] { return session.Captions().size() > 2 && session.Caption() == AppSession::kTitle; },
        15s))
        << "last caption: " << session.Caption();

    std::vector<std::string> expectedCaptions = {AppSession::kTitle};
    for (int n = 1; n <= 4; ++n) {
        expectedCaptions.push_back("saved: " + FramePath("layer000" + std::to_string(n) + ".bmp"));
    }
    expectedCaptions.push_back(AppSession::kTitle);
    EXPECT_EQ(session.Captions(), expectedCaptions);
    ASSERT_EQ(Frames(), (std::vector<std::string>{"layer0001.bmp", "layer0002.bmp", "layer0003.bmp",
                                                  "layer0004.bmp"}));
    // Home, then one Page Down per frame, all delivered as real key events.
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(4));

    for (int layer = 0; layer < 4; ++layer) {
        const auto frame = ReadBmp(FramePath("layer000" + std::to_string(layer + 1) + ".bmp"));
        ASSERT_TRUE(frame) << "frame " << layer + 1 << " is no BMP this test reads";
        ASSERT_EQ(frame->width, kTargetW);
        ASSERT_EQ(frame->height, kTargetH);
        int wrong = 0;
        std::string first;
        for (int y = 0; y < kTargetH; ++y) {
            for (int x = 0; x < kTargetW; ++x) {
                if (frame->At(x, y) != Expected(layer, x, y) && wrong++ == 0) {
                    first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                            Describe(frame->At(x, y)) + ", not " + Describe(Expected(layer, x, y));
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "frame " << layer + 1 << ": first wrong pixel " << first;
    }
}

// A target whose title never changes gives one frame: the second step finds the title it read
// before the Page Down.
TEST_F(CaptureRunTest, TitleThatNeverChangesGivesOneFrame) {
    AppSettings settings; // JPEG at quality 100
    settings.pause = 200;
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--titles", "Preview,Preview,Preview"}, settings));

    StartRun();
    ASSERT_TRUE(session.WaitFor(
        [&] { return session.Captions().size() > 2 && session.Caption() == AppSession::kTitle; },
        15s))
        << "last caption: " << session.Caption();

    EXPECT_EQ(session.Captions(),
              (std::vector<std::string>{AppSession::kTitle, "saved: " + FramePath("layer0001.jpg"),
                                        AppSession::kTitle}));
    ASSERT_EQ(Frames(), std::vector<std::string>{"layer0001.jpg"});
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(1));

    const DecodedJpeg jpeg = DecodeJpeg(ReadWholeFile(FramePath("layer0001.jpg")));
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    ASSERT_EQ(jpeg.width, kTargetW);
    ASSERT_EQ(jpeg.height, kTargetH);
    ASSERT_EQ(jpeg.components, 3);
    // The first layer: its colour, and the marker box in the inverse colour.
    const sample_target::Box marker = sample_target::MarkerBox(0, kTargetW, kTargetH);
    for (const auto& [x, y] : {std::pair{kTargetW / 2, kTargetH / 2},
                               std::pair{marker.x + marker.w / 2, marker.y + marker.h / 2}}) {
        const Rgb want = Expected(0, x, y);
        const std::uint8_t* got = jpeg.Pixel(x, y);
        EXPECT_NEAR(got[0], want.r, 8) << x << "," << y;
        EXPECT_NEAR(got[1], want.g, 8) << x << "," << y;
        EXPECT_NEAR(got[2], want.b, 8) << x << "," << y;
    }
}

// A frame that cannot be written ends the run: never announced as saved, no Page Down past the
// missing layer, and a message box that says so.
TEST_F(CaptureRunTest, MissingOutputFolderEndsTheRunWithAMessage) {
    AppSettings settings;
    settings.pause = 200;
    settings.imgBase = session.Folder() / "missing/layer";
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "4"}, settings));

    StartRun();
    const std::string failed = "save failed: " + session.Folder() / "missing/layer0001.jpg";
    ASSERT_TRUE(WaitForCaption(failed)) << "last caption: " << session.Caption();
    XWindow box = 0;
    EXPECT_TRUE(session.WaitFor(
        [&] {
            box = session.User().FindWindow("layercopier");
            return box != 0 && session.User().Viewable(box);
        },
        5s))
        << "no message box";

    // Longer than a pause: a run that went on would have pressed Page Down by now.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(session.Captions(), (std::vector<std::string>{AppSession::kTitle, failed}));
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(0));
    EXPECT_EQ(
        session.Folder().Entries(),
        (std::vector<std::string>{"app", "layercopier.log", "target1.log", "target1.log.out"}));

    // The box takes Enter; the program goes on running.
    session.User().Key("Return");
    EXPECT_TRUE(session.WaitFor([&] { return !session.User().Viewable(box); }, 3s));
    EXPECT_TRUE(session.Process().Running());
}

// Closing the window mid-run stops it at once and saves where the window was dragged to.
TEST_F(CaptureRunTest, ClosingDuringARunStopsItAndSavesThePosition) {
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 300;
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "30"}, settings));

    const Point caption = CaptionPoint();
    session.User().Drag(300 + caption.x, caption.y, 450 + caption.x, 500 + caption.y);
    ASSERT_TRUE(session.WaitFor([&] { return session.MainGeometry().x == 450; }, 3s));
    EXPECT_EQ(session.MainGeometry().y, 500);

    StartRun();
    ASSERT_TRUE(WaitForCaption("saved: " + FramePath("layer0002.bmp")));
    session.ClickMain(CloseBox(233).x, CloseBox(233).y);
    const auto status = session.WaitExit();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 0);

    // Whatever step came last before the close, files, captions and keys agree with it, and
    // nothing more came after the close (the target has had time to log every key sent).
    std::this_thread::sleep_for(500ms);
    const int saved = static_cast<int>(session.Captions().size()) - 1;
    EXPECT_GE(saved, 2);
    EXPECT_LE(saved, 3);
    EXPECT_EQ(static_cast<int>(Frames().size()), saved);
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(saved));
    auto stored = session.ReadConfig();
    EXPECT_EQ(stored["m_nDlgX"], "450");
    EXPECT_EQ(stored["m_nDlgY"], "500");
}

} // namespace
} // namespace e2e
