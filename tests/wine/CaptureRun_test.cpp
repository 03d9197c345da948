// Whole capture runs of layercopier.exe over the Win32 sample target under Wine, started with
// real clicks: the frames on disk, the captions and the button's label, the keys the target
// received; and a save that fails.
#include <thread>

#include "WineRun.h"
#include "tests/e2e/Viewers.h"

namespace wine_e2e {
namespace {

struct Format {
    int imgType;
    const char* extension;
    int layers;
    // A target that wraps around to its first layer after the last: the run ends when frame 1
    // and then frame 2 come back, with the same frames as a target that stays on its last layer.
    bool wraps = false;
};

void PrintTo(const Format& format, std::ostream* out) {
    *out << format.layers << " layers to " << format.extension
         << (format.wraps ? ", wrapping around" : "");
}

class WholeRunTest : public WineRunTest, public ::testing::WithParamInterface<Format> {};

TEST_P(WholeRunTest, SavesEveryLayerWithPostedKeysUntilTheTitleStopsChanging) {
    const Format format = GetParam();
    std::vector<std::string> targetArgs = {"--layers", std::to_string(format.layers)};
    if (format.wraps) {
        targetArgs.push_back("--wrap");
    }
    ASSERT_NO_FATAL_FAILURE(StartTarget(targetArgs));
    AppSettings settings;
    settings.imgType = format.imgType;
    settings.pause = 300;
    ASSERT_NO_FATAL_FAILURE(Launch(GrabClientArea(settings)));

    // StartRun sees the label ask for the click onto the target before it clicks there.
    ASSERT_NO_FATAL_FAILURE(StartRun());
    const auto names = e2e::FrameNames("layer", 1, format.layers, format.extension);
    ASSERT_TRUE(session.WaitFor(
        [&] { return std::filesystem::exists(FramesDir() + "/" + names[0]); }, kSlowWine))
        << "last caption: " << session.Caption();
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();

    // What the run leaves is checked, not the captions on the way: the X server announces
    // quick changes without the values between them.
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_EQ(StartLabel(), "Start!");
    // A wrap is confirmed by one more Page Down: frame 1 comes back, then frame 2.
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(format.layers + (format.wraps ? 1 : 0)));
    if (format.wraps) {
        // A change to layer 1 is logged only by the wrap: Home found the target there.
        EXPECT_TRUE(target->WaitForLine("layer 1")) << "the target did not wrap around";
    }
    ASSERT_EQ(e2e::EntriesOf(FramesDir()), names);
    for (int layer = 0; layer < format.layers; ++layer) {
        EXPECT_TRUE(e2e::FrameShowsTargetLayer(FramesDir() + "/" + names[layer], layer, 0, 0,
                                               kTargetW, kTargetH));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WholeRunTest,
                         ::testing::Values(Format{1, ".bmp", 4}, Format{2, ".jpg", 3},
                                           Format{3, ".png", 3}, Format{1, ".bmp", 3, true}),
                         [](const auto& info) {
                             return std::string(info.param.extension + 1) +
                                    (info.param.wraps ? "_wrapping" : "");
                         });

// Viewers that need the later settings (tests/e2e/Viewers.h): each layer once, then the run
// ends.
class ViewerRunTest : public WineRunTest, public ::testing::WithParamInterface<e2e::Viewer> {};

TEST_P(ViewerRunTest, EachLayerIsSavedOnceAndTheRunEnds) {
    const e2e::Viewer& viewer = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartTarget(viewer.targetArgs));
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 300;
    settings.laterLines = viewer.settings;
    ASSERT_NO_FATAL_FAILURE(Launch(GrabClientArea(settings)));

    ASSERT_NO_FATAL_FAILURE(StartRun());
    const auto names = e2e::FrameNames("layer", 1, viewer.frames, ".bmp");
    ASSERT_TRUE(session.WaitFor(
        [&] { return std::filesystem::exists(FramesDir() + "/" + names[0]); }, kSlowWine))
        << "last caption: " << session.Caption();
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    std::vector<std::string> keys = {"press Home posted"};
    keys.insert(keys.end(), viewer.nextKeys, std::string("press ") + viewer.nextKey + " posted");
    EXPECT_TRUE(session.WaitFor([&] { return KeysReceived() == keys; }, kSlowWine));
    ASSERT_EQ(e2e::EntriesOf(FramesDir()), names);
    for (int layer = 0; layer < viewer.frames; ++layer) {
        EXPECT_TRUE(e2e::FrameShowsTargetLayer(FramesDir() + "/" + names[layer], layer, 0, 0,
                                               kTargetW, kTargetH));
    }
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewerRunTest, ::testing::ValuesIn(e2e::Viewers()),
                         e2e::ViewerName);

// A frame that cannot be written ends the run: never announced as saved, no Page Down past
// the missing layer, a message box that names the file, and nothing left on disk.
TEST_F(WineRunTest, MissingOutputFolderEndsTheRunWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "4"}));
    AppSettings settings;
    settings.pause = 300;
    settings.imgBase = wine::WindowsPath(session.Folder() / "missing/layer");
    ASSERT_NO_FATAL_FAILURE(Launch(GrabClientArea(settings)));
    const std::vector<std::string> folderBefore = session.Folder().Entries();
    const std::vector<std::string> appBefore = e2e::EntriesOf(session.AppDir());

    ASSERT_NO_FATAL_FAILURE(StartRun());
    const std::string failed =
        "save failed: " + wine::WindowsPath(session.Folder() / "missing/layer0001.jpg");
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    const XWindow box = WaitMessageBox();
    ASSERT_NE(box, 0u) << "no message box";
    const auto boxLayout = LayoutOf("layercopier");
    ASSERT_TRUE(boxLayout);
    EXPECT_TRUE(std::any_of(boxLayout->controls.begin(), boxLayout->controls.end(),
                            [](const auto& control) {
                                return control.second.text.find("layer0001.jpg") !=
                                       std::string::npos;
                            }))
        << "the message box does not name the file: " << [&] {
               std::string texts;
               for (const auto& [id, control] : boxLayout->controls) {
                   texts += std::to_string(id) + " \"" + control.text + "\" ";
               }
               return texts;
           }();

    // Longer than a step: a run that went on would have pressed Page Down by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.pause + 500));
    EXPECT_EQ(session.Caption(), failed);
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(0));
    EXPECT_EQ(StartLabel(), "Start!");
    EXPECT_EQ(session.Folder().Entries(), folderBefore);
    EXPECT_EQ(e2e::EntriesOf(session.AppDir()), appBefore);

    // OK closes the box; the program goes on running.
    ASSERT_NO_FATAL_FAILURE(ClickControl(*boxLayout, IDOK));
    EXPECT_TRUE(session.WaitFor([&] { return !session.User().Viewable(box); }, kSlowWine));
    EXPECT_TRUE(session.Process().Running());
}

// Start pressed during a run makes the main window the foreground window, and its caption
// ("saved: ...") differs from the target's title: the tool once took itself as the target and
// captured itself without end. Now the wait passes over it, and the next window clicked is taken.
TEST_F(WineRunTest, StartDuringARunWaitsForTheNextTargetAndNeverTakesTheMainWindow) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "30"}));
    AppSettings settings;
    settings.imgType = 1;
    settings.pause = 300;
    ASSERT_NO_FATAL_FAILURE(Launch(GrabClientArea(settings)));
    const std::unique_ptr<SampleTargetProcess> first = std::move(target);
    const wine::Rect firstClient = targetLayout.client;
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3"}, "500,300"));

    runStart = session.CaptionChanges();
    ASSERT_NO_FATAL_FAILURE(ClickControl(mainLayout, IDC_START));
    ASSERT_EQ(WaitStartLabel(kLabelWaiting), kLabelWaiting);
    ASSERT_NO_FATAL_FAILURE(ClickOnto(firstClient, *first));
    ASSERT_TRUE(session.WaitFor(
        [&] { return std::filesystem::exists(FramesDir() + "/layer0001.bmp"); }, kSlowWine))
        << "last caption: " << session.Caption();
    // Read while the 30-layer run goes on: reading the label takes Wine a second or more.
    EXPECT_EQ(StartLabel(), "working...");
    ASSERT_NO_FATAL_FAILURE(ClickControl(mainLayout, IDC_START));
    // Two polls find the main window in the foreground; the first run's steps go on meanwhile.
    std::this_thread::sleep_for(2200ms);
    EXPECT_EQ(KeysReceived(), std::vector<std::string>{}) << "the second target is not clicked yet";

    ASSERT_NO_FATAL_FAILURE(ClickOntoTarget());
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_TRUE(session.WaitFor([&] { return KeysReceived() == HomeThenPageDowns(3); }, kSlowWine));
    for (int layer = 0; layer < 3; ++layer) {
        EXPECT_TRUE(e2e::FrameShowsTargetLayer(
            FramesDir() + "/" + e2e::FrameNames("layer", layer + 1, layer + 1, ".bmp")[0], layer, 0,
            0, kTargetW, kTargetH));
    }
}

} // namespace
} // namespace wine_e2e
