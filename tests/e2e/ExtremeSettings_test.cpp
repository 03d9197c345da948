// Settings at and past their sensible range, typed into the configuration dialog with real key
// presses or, where the dialog cannot take them, written into config.txt before the start:
// every one gives a clear outcome (frames written, or "save failed" with a message) and
// neither a crash nor a hang.
#include <fstream>

#include "RunFixture.h"

namespace e2e {
namespace {

constexpr int kLayers = 3;

class ExtremeSettingsTest : public RunTest {
protected:
    // A 3-layer target and the program grabbing 64 x 48 pixels of it into frames/layerNNNN.
    void PrepareRun(int imgType = 1) {
        ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", std::to_string(kLayers)}));
        settings = GrabClientArea({}, 20, 20, 64, 48);
        settings.imgType = imgType;
        settings.pause = 200;
        settings.imgBase = MakeFramesDir() + "/layer";
    }

    std::string Extension() const { return settings.imgType == 2 ? ".jpg" : ".bmp"; }

    // The run saved the layers into base at w x h, frame n showing layer n, then ended by its
    // stop rule. What is checked is what the run leaves: the frames, the keys, the caption at
    // the end. A pause shorter than the target takes to react ends a run early by that rule, as
    // designed; how early depends on the machine, so such runs promise only minFrames.
    void ExpectLayersSaved(const std::string& base, const std::string& extension, int w, int h,
                           int minFrames = kLayers) {
        ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
        EXPECT_EQ(session.Caption(), AppSession::kTitle);
        int frames = 0;
        while (frames < kLayers + 1 &&
               std::filesystem::exists(FrameNames(base, frames + 1, frames + 1, extension)[0])) {
            ++frames;
        }
        EXPECT_GE(frames, minFrames);
        EXPECT_LE(frames, kLayers);
        for (int n = 1; n <= frames; ++n) {
            EXPECT_TRUE(FrameShowsLayer(FrameNames(base, n, n, extension)[0], n - 1, w, h));
        }
        // The last Page Down left one step before the end; the target may still be logging it.
        EXPECT_TRUE(session.WaitFor([&] { return PageDownsReceived() == frames; }, 3s))
            << PageDownsReceived() << " Page Downs for " << frames << " frames";
    }

    // The run's first frame failed: "save failed" and a message box, and no file at all.
    void ExpectFirstFrameFailed(const std::string& base, const std::string& extension) {
        ASSERT_TRUE(WaitRunEnd()) << "last caption: " << session.Caption();
        EXPECT_EQ(session.Caption(), "save failed: " + FrameNames(base, 1, 1, extension)[0]);
        const XWindow box = WaitMessageBox();
        ASSERT_NE(box, 0u) << "no message box";
        EXPECT_EQ(PageDownsReceived(), 0);
        EXPECT_TRUE(DismissMessageBox(box));
    }

    AppSettings settings;
};

// One setting, typed into the dialog or written into config.txt.
struct Extreme {
    const char* name;
    int control;       // the dialog's edit for it
    const char* value; // as typed, or as written into the file
    bool typed;
    int imgType;
    // What a run gives: frames of this size, or (0 x 0) a first frame that fails.
    int w;
    int h;
    // What config.txt holds afterwards under the setting's key.
    const char* stored;
};

void PrintTo(const Extreme& param, std::ostream* out) {
    *out << param.name;
}

const char* KeyOf(int control) {
    switch (control) {
    case IDC_W:
        return "m_nW";
    case IDC_H:
        return "m_nH";
    case IDC_QUALITY:
        return "m_nJpgQuality";
    default:
        return "m_nPause";
    }
}

void Store(AppSettings& settings, int control, int value) {
    switch (control) {
    case IDC_W:
        settings.w = value;
        break;
    case IDC_H:
        settings.h = value;
        break;
    case IDC_QUALITY:
        settings.jpgQuality = value;
        break;
    default:
        settings.pause = value;
        break;
    }
}

const Extreme kExtremes[] = {
    {"WidthZero", IDC_W, "0", true, 1, 0, 0, "0"},
    {"WidthHuge", IDC_W, "100000", true, 1, 0, 0, "100000"},
    // The box takes digits only, as the system's number edit does: the minus never arrives.
    {"WidthNegativeLosesItsMinus", IDC_W, "-20", true, 1, 20, 48, "20"},
    {"HeightZero", IDC_H, "0", true, 1, 0, 0, "0"},
    {"HeightHuge", IDC_H, "100000", true, 1, 0, 0, "100000"},
    {"HeightNegative", IDC_H, "-5", false, 1, 0, 0, "-5"},
    // Taken modulo 256 and then kept within libjpeg's 1 to 100.
    {"QualityOverRange", IDC_QUALITY, "1000", true, 2, 64, 48, "1000"},
    {"QualityNegative", IDC_QUALITY, "-1", false, 2, 64, 48, "-1"},
    {"PauseZero", IDC_PAUSE, "0", true, 1, 64, 48, "0"},
    {"PauseNegative", IDC_PAUSE, "-50", true, 1, 64, 48, "-50"},
};

class ExtremeValueTest : public ExtremeSettingsTest,
                         public ::testing::WithParamInterface<Extreme> {};

TEST_P(ExtremeValueTest, GivesFramesOrAFailedSaveAndNoCrash) {
    const Extreme& extreme = GetParam();
    ASSERT_NO_FATAL_FAILURE(PrepareRun(extreme.imgType));
    if (!extreme.typed) {
        Store(settings, extreme.control, std::atoi(extreme.value));
    }
    ASSERT_NO_FATAL_FAILURE(Launch(settings));
    if (extreme.typed) {
        ASSERT_NO_FATAL_FAILURE(SetThroughDialog(extreme.control, extreme.value));
    }

    StartRun();
    if (extreme.w > 0) {
        const bool shortPause = extreme.control == IDC_PAUSE;
        ExpectLayersSaved(settings.imgBase, Extension(), extreme.w, extreme.h,
                          shortPause ? 1 : kLayers);
    } else {
        ExpectFirstFrameFailed(settings.imgBase, Extension());
        EXPECT_EQ(EntriesOf(session.Folder() / "frames"), std::vector<std::string>{});
    }

    CloseAndExpectCleanExit();
    EXPECT_EQ(session.ReadConfig()[KeyOf(extreme.control)], extreme.stored);
}

INSTANTIATE_TEST_SUITE_P(Extremes, ExtremeValueTest, ::testing::ValuesIn(kExtremes),
                         [](const auto& info) { return std::string(info.param.name); });

// A 1000-character path typed into the dialog, through folders that exist: the frames go
// there, the whole path reaches config.txt, and the next start reads back its first 255
// characters, as the settings store always has.
TEST_F(ExtremeSettingsTest, AThousandCharacterPathWritesFramesAndIsReadBackCut) {
    ASSERT_NO_FATAL_FAILURE(PrepareRun());
    std::string base = session.Folder().Path();
    for (const char letter : {'a', 'b', 'c', 'd'}) {
        base += "/" + std::string(200, letter);
        std::filesystem::create_directory(base);
    }
    base += "/" + std::string(1000 - base.size() - 1, 'f');
    ASSERT_EQ(base.size(), 1000u);
    ASSERT_NO_FATAL_FAILURE(Launch(settings));
    ASSERT_NO_FATAL_FAILURE(SetThroughDialog(IDC_IMGBASE, base));

    StartRun();
    ExpectLayersSaved(base, ".bmp", 64, 48);
    CloseAndExpectCleanExit();
    EXPECT_EQ(session.ReadConfig()["m_sImgBase"], base);

    ASSERT_TRUE(session.Launch()) << session.LaunchError();
    CloseAndExpectCleanExit();
    EXPECT_EQ(session.ReadConfig()["m_sImgBase"], base.substr(0, 255));
}

// A file name longer than the system takes, typed (a stored one would be read back cut to
// 255 characters): the save fails with a message and leaves nothing behind.
TEST_F(ExtremeSettingsTest, AFileNameTooLongForTheSystemFailsTheSave) {
    ASSERT_NO_FATAL_FAILURE(PrepareRun());
    const std::string base = session.Folder() / std::string(1000, 'x');
    ASSERT_NO_FATAL_FAILURE(Launch(settings));
    const auto before = EntriesOf(session.Folder().Path());
    ASSERT_NO_FATAL_FAILURE(SetThroughDialog(IDC_IMGBASE, base));

    StartRun();
    ExpectFirstFrameFailed(base, ".bmp");
    EXPECT_EQ(EntriesOf(session.Folder().Path()), before);
    CloseAndExpectCleanExit();
}

// Names with blanks, quotes, shell characters and bytes beyond ASCII: the files carry exactly
// those bytes, and so does the caption that announces them.
struct SpecialPath {
    const char* name;
    const char* folder; // made in the session's folder
    const char* stem;
    bool typed;
};

void PrintTo(const SpecialPath& param, std::ostream* out) {
    *out << param.name;
}

const SpecialPath kSpecialPaths[] = {
    {"BlanksQuotesAndShellCharacters", "dir with spaces", "it's \"quoted\" & $HOME; ", true},
    {"Utf8",
     "\xC3\xBC"
     "ber \xE6\x97\xA5\xE6\x9C\xAC",
     "Bild \xE2\x80\x94 ", false},
};

class SpecialPathTest : public ExtremeSettingsTest,
                        public ::testing::WithParamInterface<SpecialPath> {};

TEST_P(SpecialPathTest, FramesAndCaptionsKeepTheBytes) {
    const SpecialPath& path = GetParam();
    ASSERT_NO_FATAL_FAILURE(PrepareRun());
    const std::string folder = session.Folder() / path.folder;
    std::filesystem::create_directory(folder);
    const std::string base = folder + "/" + path.stem;
    if (!path.typed) {
        settings.imgBase = base;
    }
    ASSERT_NO_FATAL_FAILURE(Launch(settings));
    if (path.typed) {
        ASSERT_NO_FATAL_FAILURE(SetThroughDialog(IDC_IMGBASE, base));
    }

    StartRun();
    ExpectLayersSaved(base, ".bmp", 64, 48);
    EXPECT_EQ(EntriesOf(folder), FrameNames(path.stem, 1, kLayers, ".bmp"));
    CloseAndExpectCleanExit();
    EXPECT_EQ(session.ReadConfig()["m_sImgBase"], base);
}

INSTANTIATE_TEST_SUITE_P(Paths, SpecialPathTest, ::testing::ValuesIn(kSpecialPaths),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e
