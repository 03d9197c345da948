// Whole capture runs of layercopier.exe over the Win32 sample target under Wine, started with
// real clicks: the frames on disk, the captions and the button's label, the keys the target
// received; and a save that fails.
#include <thread>

#include "WineRun.h"

namespace wine_e2e {
namespace {

struct Format {
    int imgType;
    const char* extension;
    int layers;
};

void PrintTo(const Format& format, std::ostream* out) {
    *out << format.layers << " layers to " << format.extension;
}

class WholeRunTest : public WineRunTest, public ::testing::WithParamInterface<Format> {};

TEST_P(WholeRunTest, SavesEveryLayerWithPostedKeysUntilTheTitleStopsChanging) {
    const Format format = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", std::to_string(format.layers)}));
    AppSettings settings;
    settings.imgType = format.imgType;
    settings.pause = 300;
    ASSERT_NO_FATAL_FAILURE(Launch(GrabClientArea(settings)));

    runStart = session.Captions().size();
    ASSERT_NO_FATAL_FAILURE(ClickControl(mainLayout, IDC_START));
    // The main window stays in the foreground, so the wait goes on until the click below.
    EXPECT_EQ(StartLabel(), "Click onto Render Display!");
    session.User().ClickAt(targetLayout.client.CentreX(), targetLayout.client.CentreY());
    const std::string base = wine::WindowsPath(FramesDir() + "/layer");
    ASSERT_TRUE(session.WaitFor(
        [&] { return CaptionSeen("saved: " + base + "0001" + format.extension); }, 10s))
        << "last caption: " << session.Caption();
    EXPECT_EQ(StartLabel(), "working...");
    ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();

    std::vector<std::string> captions = {AppSession::kTitle};
    for (const std::string& name : e2e::FrameNames(base, 1, format.layers, format.extension)) {
        captions.push_back("saved: " + name);
    }
    captions.push_back(AppSession::kTitle);
    EXPECT_EQ(session.Captions(), captions);
    EXPECT_EQ(StartLabel(), "Start!");
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(format.layers));

    const auto names = e2e::FrameNames("layer", 1, format.layers, format.extension);
    ASSERT_EQ(e2e::EntriesOf(FramesDir()), names);
    for (int layer = 0; layer < format.layers; ++layer) {
        EXPECT_TRUE(e2e::FrameShowsTargetLayer(FramesDir() + "/" + names[layer], layer, 0, 0,
                                               kTargetW, kTargetH));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, WholeRunTest,
                         ::testing::Values(Format{1, ".bmp", 4}, Format{2, ".jpg", 3},
                                           Format{3, ".png", 3}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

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

    // Longer than a pause: a run that went on would have pressed Page Down by now.
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(session.Captions(), (std::vector<std::string>{AppSession::kTitle, failed}));
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(0));
    EXPECT_EQ(StartLabel(), "Start!");
    EXPECT_EQ(session.Folder().Entries(), folderBefore);
    EXPECT_EQ(e2e::EntriesOf(session.AppDir()), appBefore);

    // OK closes the box; the program goes on running.
    ASSERT_NO_FATAL_FAILURE(ClickControl(*boxLayout, IDOK));
    EXPECT_TRUE(session.WaitFor([&] { return !session.User().Viewable(box); }, 3s));
    EXPECT_TRUE(session.Process().Running());
}

} // namespace
} // namespace wine_e2e
