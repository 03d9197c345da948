// Whole capture runs of the real program over the sample target, started with real clicks:
// the frames on disk, the caption at the end, and the keys the target received.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "RunFixture.h"
#include "Viewers.h"

// After Google Test: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "XKeyboardMap.h"

namespace e2e {
namespace {

// Gives every keycode that types nothing a keysym of no use, so that no spare keycode is left.
void FillSpareKeycodes(Display* display) {
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
    ASSERT_NE(map, nullptr);
    for (int code = low; code <= high; ++code) {
        const KeySym* symbols = map + static_cast<std::size_t>(code - low) * perCode;
        if (std::all_of(symbols, symbols + perCode, [](KeySym s) { return s == NoSymbol; })) {
            KeySym filler[] = {XK_VoidSymbol};
            XChangeKeyboardMapping(display, static_cast<KeyCode>(code), 1, filler, 1);
        }
    }
    XFree(map);
    XSync(display, False);
}

class CaptureRunTest : public RunTest {
protected:
    // The target at its place, then the program grabbing exactly its client area into
    // <folder>/frames/layerNNNN.
    void StartBoth(std::vector<std::string> targetArgs, AppSettings settings) {
        ASSERT_NO_FATAL_FAILURE(StartTarget(std::move(targetArgs)));
        settings = GrabClientArea(settings);
        if (settings.imgBase.empty()) {
            settings.imgBase = MakeFramesDir() + "/layer";
        }
        ASSERT_NO_FATAL_FAILURE(Launch(settings));
    }

    std::string FramePath(int n, const std::string& extension) const {
        return FrameNames(session.Folder() / "frames/layer", n, n, extension)[0];
    }

    // The run has ended and the target has logged every key it was sent.
    ::testing::AssertionResult EndedWithKeys(const std::vector<std::string>& keys) {
        if (!WaitRunEnd()) {
            return ::testing::AssertionFailure()
                   << "the run did not end; caption " << session.Caption();
        }
        session.WaitFor([&] { return KeysReceived().size() >= keys.size(); }, 3s);
        if (KeysReceived() != keys) {
            return ::testing::AssertionFailure() << "the target received other keys";
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(CaptureRunTest, SavesEveryLayerThenStopsWhereTheTitleStopsChanging) {
    AppSettings settings;
    settings.imgType = 1; // BMP: the pixels exactly as grabbed
    settings.pause = 200;
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "4"}, settings));

    StartRun();
    // Home, then one Page Down per frame, all delivered as real key events.
    EXPECT_TRUE(EndedWithKeys(HomeThenPageDowns(4)));
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), FrameNames("layer", 1, 4, ".bmp"));
    for (int layer = 0; layer < 4; ++layer) {
        EXPECT_TRUE(FrameShowsLayer(FramePath(layer + 1, ".bmp"), layer, kTargetW, kTargetH));
    }
}

// A viewer that wraps around to its first layer after the last one: the run ends when frame 1
// comes back, followed by frame 2, with one frame per layer, instead of capturing the layers
// again and again. With the run log on, the log beside the frames says so.
TEST_F(CaptureRunTest, AViewerThatWrapsAroundGivesEachLayerOnceAndTheLogSaysWhy) {
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 200;
    settings.laterLines = "m_bRunLog=1\n";
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "4", "--wrap"}, settings));

    StartRun();
    // The fourth Page Down brings layer 1 back, the fifth layer 2: neither frame is saved.
    EXPECT_TRUE(EndedWithKeys(HomeThenPageDowns(5)));
    // The target logs a change to layer 1 only when it wraps around: Home found it there.
    EXPECT_TRUE(target->WaitForLine("layer 1")) << "the target did not wrap around";
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    std::vector<std::string> entries = FrameNames("layer", 1, 4, ".bmp");
    entries.insert(entries.begin(), "layer.log");
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), entries);
    for (int layer = 0; layer < 4; ++layer) {
        EXPECT_TRUE(FrameShowsLayer(FramePath(layer + 1, ".bmp"), layer, kTargetW, kTargetH));
    }
    std::vector<std::string> log;
    std::istringstream text(ReadWholeFile(session.Folder() / "frames/layer.log"));
    for (std::string line; std::getline(text, line);) {
        log.push_back(line);
    }
    ASSERT_EQ(log.size(), 10u) << ReadWholeFile(session.Folder() / "frames/layer.log");
    EXPECT_EQ(log[0], std::string(AppSession::kTitle) + " run log");
    for (int n = 1; n <= 4; ++n) {
        const std::string& line = log[static_cast<std::size_t>(4 + n)];
        EXPECT_EQ(line.rfind("frame " + std::to_string(n) + "\t", 0), 0u) << line;
        EXPECT_NE(line.find("\t" + FramePath(n, ".bmp") + "\tLayer " + std::to_string(n) + " of 4"),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(log.back(), "end: wrapped to frame 1");
}

// A document whose title never changes and whose page 4 looks exactly like page 1 (a cover shown
// again), run by its picture: the repeated page is saved like any other, and the run goes on to
// the last page instead of taking the repeat for a wrap.
TEST_F(CaptureRunTest, ARepeatedFirstPageIsSavedAndTheRunGoesOnToTheLastPage) {
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 200;
    settings.laterLines = "m_nStopRule=1\nm_bRunLog=1\n";
    ASSERT_NO_FATAL_FAILURE(
        StartBoth({"--layers", "6", "--looks", "1,2,3,1,5,6", "--static-title"}, settings));

    StartRun();
    EXPECT_TRUE(EndedWithKeys(HomeThenPageDowns(6)));
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    std::vector<std::string> entries = FrameNames("layer", 1, 6, ".bmp");
    entries.insert(entries.begin(), "layer.log");
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), entries);
    for (const auto& [frame, look] : {std::pair{1, 0}, {2, 1}, {3, 2}, {4, 0}, {5, 4}, {6, 5}}) {
        EXPECT_TRUE(FrameShowsLayer(FramePath(frame, ".bmp"), look, kTargetW, kTargetH)) << frame;
    }
    const std::string log = ReadWholeFile(session.Folder() / "frames/layer.log");
    EXPECT_NE(log.find("\nend: picture stayed\n"), std::string::npos) << log;
}

// A wrapping document of twelve pages under one title, run by its picture, whose pages 9-12
// look like pages 1-4 (blank separators, a form printed again): the titles cannot tell a repeat
// from a wrap, so the run takes a wrap only when all twelve have come round again. Every page is
// saved once, in order, and nothing of the second round is left.
TEST_F(CaptureRunTest, UnderOneTitleAWrappingDocumentWithRepeatedPagesKeepsEveryPage) {
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 200;
    settings.laterLines = "m_nStopRule=1\nm_bRunLog=1\n";
    ASSERT_NO_FATAL_FAILURE(StartBoth(
        {"--layers", "12", "--looks", "1,2,3,4,5,6,7,8,1,2,3,4", "--static-title", "--wrap"},
        settings));

    StartRun();
    // Frames 13-24 are the first twelve again; the 24th completes the cycle and is not saved.
    EXPECT_TRUE(EndedWithKeys(HomeThenPageDowns(23)));
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    std::vector<std::string> entries = FrameNames("layer", 1, 12, ".bmp");
    entries.insert(entries.begin(), "layer.log");
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), entries);
    for (int frame = 1; frame <= 12; ++frame) {
        EXPECT_TRUE(FrameShowsLayer(FramePath(frame, ".bmp"), (frame - 1) % 8, kTargetW, kTargetH))
            << frame;
    }
    const std::string log = ReadWholeFile(session.Folder() / "frames/layer.log");
    EXPECT_NE(log.find("\nframe 12\t"), std::string::npos) << log;
    EXPECT_EQ(log.find("\nframe 13\t"), std::string::npos) << log;
    EXPECT_NE(log.find("\nend: wrapped to frame 1\n"), std::string::npos) << log;
}

// Viewers that need the later settings (Viewers.h): each layer once, then the run ends.
class ViewerRunTest : public CaptureRunTest, public ::testing::WithParamInterface<Viewer> {};

TEST_P(ViewerRunTest, EachLayerIsSavedOnceAndTheRunEnds) {
    const Viewer& viewer = GetParam();
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 200;
    settings.laterLines = viewer.settings;
    ASSERT_NO_FATAL_FAILURE(StartBoth(viewer.targetArgs, settings));

    StartRun();
    std::vector<std::string> keys = {"press Home real", "release Home real"};
    for (int i = 0; i < viewer.nextKeys; ++i) {
        keys.push_back(std::string("press ") + viewer.nextKey + " real");
        keys.push_back(std::string("release ") + viewer.nextKey + " real");
    }
    EXPECT_TRUE(EndedWithKeys(keys));
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"),
              FrameNames("layer", 1, viewer.frames, ".bmp"));
    for (int layer = 0; layer < viewer.frames; ++layer) {
        EXPECT_TRUE(FrameShowsLayer(FramePath(layer + 1, ".bmp"), layer, kTargetW, kTargetH));
    }
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewerRunTest, ::testing::ValuesIn(e2e::Viewers()),
                         e2e::ViewerName);

// A target whose title never changes gives one frame: the second step finds the title it read
// before the Page Down.
TEST_F(CaptureRunTest, TitleThatNeverChangesGivesOneFrame) {
    AppSettings settings; // JPEG at quality 100
    settings.pause = 200;
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--titles", "Preview,Preview,Preview"}, settings));

    StartRun();
    EXPECT_TRUE(EndedWithKeys(HomeThenPageDowns(1)));
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    ASSERT_EQ(EntriesOf(session.Folder() / "frames"), std::vector<std::string>{"layer0001.jpg"});
    EXPECT_TRUE(FrameShowsLayer(FramePath(1, ".jpg"), 0, kTargetW, kTargetH));
}

// A frame that cannot be written ends the run: never announced as saved, no Page Down past the
// missing layer, and a message box that says so.
TEST_F(CaptureRunTest, MissingOutputFolderEndsTheRunWithAMessage) {
    AppSettings settings;
    settings.pause = 200;
    settings.imgBase = session.Folder() / "missing/layer";
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "4"}, settings));

    StartRun();
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    const std::string failed = "save failed: " + session.Folder() / "missing/layer0001.jpg";
    EXPECT_EQ(session.Caption(), failed);
    const XWindow box = WaitMessageBox();
    EXPECT_NE(box, 0u) << "no message box";

    WaitLongerThanAStep();
    EXPECT_EQ(session.Caption(), failed);
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(0));
    EXPECT_EQ(
        session.Folder().Entries(),
        (std::vector<std::string>{"app", "layercopier.log", "target1.log", "target1.log.out"}));

    // The box takes Enter; the program goes on running.
    EXPECT_TRUE(DismissMessageBox(box));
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
    ASSERT_TRUE(WaitForFile(FramePath(2, ".bmp")));
    session.ClickMain(CloseBox(233).x, CloseBox(233).y);
    const auto status = session.WaitExit();
    ASSERT_TRUE(status) << "the program did not end";
    EXPECT_EQ(*status, 0);

    // Whatever step came last before the close, files and keys agree with it, and nothing more
    // came after the close (the target has had time to log every key sent).
    WaitLongerThanAStep();
    const int saved = static_cast<int>(EntriesOf(session.Folder() / "frames").size());
    EXPECT_GE(saved, 2);
    EXPECT_LE(saved, 3);
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(saved));
    auto stored = session.ReadConfig();
    EXPECT_EQ(stored["m_nDlgX"], "450");
    EXPECT_EQ(stored["m_nDlgY"], "500");
}

// Start pressed during a run activates the main window, whose caption ("saved: ...") differs
// from the target's title. The tool once took itself as the target then, and captured itself
// without end. Now the wait passes over it, and the next window clicked onto is the target.
TEST_F(CaptureRunTest, StartDuringARunWaitsForTheNextTargetAndNeverTakesTheMainWindow) {
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 300;
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "30"}, settings));
    const std::unique_ptr<SampleTargetProcess> first = std::move(target);
    // The second target the same size, further right: the same rectangle of its client area.
    target = session.StartTarget({"--layers", "3", "--pos", "450,200", "--size", "320x240"});
    ASSERT_NE(target, nullptr);
    const auto second = session.User().GeometryOf(target->Window());
    ASSERT_TRUE(second);

    StartRun();
    ASSERT_TRUE(WaitForFile(FramePath(1, ".bmp")));
    const Point start = MainButton(IDC_START);
    session.ClickMain(start.x, start.y);
    ASSERT_TRUE(
        session.WaitFor([&] { return session.User().FocusWindow() == session.MainWindow(); }, 3s))
        << "Start did not activate the main window";
    // Two polls find the main window active; the first run has stopped.
    std::this_thread::sleep_for(2200ms);
    const auto pageDowns = [&first] {
        const auto lines = first->LogLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("press Next", 0) == 0;
        });
    };
    const auto firstRun = pageDowns();
    EXPECT_GE(firstRun, 1);
    EXPECT_EQ(KeysReceived(), std::vector<std::string>{}) << "the second target is not clicked yet";

    // The caption went back to the title when the first run stopped: the second run's end
    // comes after that.
    runStart = session.CaptionChanges();
    session.User().ClickAt(second->x + kTargetW / 2, second->y + kTargetH / 2);
    ASSERT_TRUE(EndedWithKeys(HomeThenPageDowns(3))) << "the second target was not taken";
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(FrameShowsLayer(FramePath(layer + 1, ".bmp"), layer, kTargetW, kTargetH));
    }
    // The first run stopped when Start was pressed, and sent nothing more.
    WaitLongerThanAStep();
    EXPECT_EQ(pageDowns(), firstRun);
}

// Held modifiers are let go around each key, so that the target never sees Shift+Page Down.
TEST_F(CaptureRunTest, KeysArriveWithoutTheModifiersTheUserHolds) {
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 200;
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "3"}, settings));

    StartRun();
    ASSERT_TRUE(session.WaitFor([&] { return !KeysReceived().empty(); }, 5s)) << "no Home";
    session.User().HoldKey("Shift_L", true);
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    session.User().HoldKey("Shift_L", false);
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), FrameNames("layer", 1, 3, ".bmp"));

    std::vector<std::string> keys = KeysReceived();
    std::erase_if(keys, [](const std::string& line) { return line.find("Shift") != line.npos; });
    EXPECT_EQ(keys, HomeThenPageDowns(3));
}

// A Page Down the keyboard cannot type any more (its key was taken off the map mid-run, and no
// spare keycode is left to bind it to) ends the run loudly, instead of a run that seems to end
// normally with layers missing.
TEST_F(CaptureRunTest, AKeyThatCannotBeSentEndsTheRunWithAMessage) {
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 2000;
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "6"}, settings));

    StartRun();
    // The map changes in the pause after frame 2's Page Down: a key typed while the map is
    // changing may come out as another key, and no program can prevent that.
    ASSERT_TRUE(target->WaitForLine("press Next real", 2, 15s));
    // A keysym the map lacks is bound to a spare keycode for the key: with none spare, the key
    // cannot be sent.
    ASSERT_TRUE(session.User().RemoveFromKeyboardMap("Next"));
    FillSpareKeycodes(session.User().XDisplay());
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    EXPECT_EQ(session.Caption(), "key failed: Page_Down");
    const XWindow box = WaitMessageBox();
    ASSERT_NE(box, 0u) << "no message box";

    // The frame whose Page Down failed is the last one: nothing past it, no key after it.
    WaitLongerThanAStep();
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), FrameNames("layer", 1, 3, ".bmp"));
    EXPECT_EQ(PageDownsReceived(), 2);
    EXPECT_EQ(session.Caption(), "key failed: Page_Down");
    EXPECT_TRUE(DismissMessageBox(box));
    EXPECT_TRUE(session.Process().Running());
}

// Page Down taken off the map mid-run is bound to a spare keycode for the rest of the run; the
// binding is given back when the run ends, and when the program is told to quit in the middle
// of one (SIGTERM, SIGINT): the map is left as the user had it.
class SpareKeycodeTest : public CaptureRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(SpareKeycodeTest, AreGivenBackWhenTheRunEndsOrTheProgramQuits) {
    const int quitSignal = GetParam();
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = quitSignal == 0 ? 200 : 1000;
    ASSERT_NO_FATAL_FAILURE(StartBoth({"--layers", "4"}, settings));
    StartRun();
    ASSERT_TRUE(target->WaitForLine("press Next real", 1, 15s));
    ASSERT_TRUE(session.User().RemoveFromKeyboardMap("Next"));
    const std::vector<KeySym> userMap = XKeyboardMap(session.User().XDisplay());
    // The next Page Down comes through a spare keycode.
    ASSERT_TRUE(target->WaitForLine("press Next real", 2, 15s));
    ASSERT_NE(XKeyboardMap(session.User().XDisplay()), userMap) << "no spare keycode was bound";
    if (quitSignal == 0) {
        ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
        EXPECT_TRUE(
            session.WaitFor([&] { return XKeyboardMap(session.User().XDisplay()) == userMap; }, 3s))
            << "a spare keycode is still bound after the run";
        EXPECT_TRUE(session.Process().Running());
    } else {
        session.Process().Signal(quitSignal);
        ASSERT_TRUE(session.WaitExit(10s));
        EXPECT_EQ(XKeyboardMap(session.User().XDisplay()), userMap)
            << "a spare keycode is still bound after the program quit";
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, SpareKeycodeTest, ::testing::Values(0, SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == 0         ? "RunEnds"
                                                : info.param == SIGTERM ? "SigTerm"
                                                                        : "SigInt");
                         });

} // namespace
} // namespace e2e
