/*
 * Runs the application object on a simulated platform with a temporary folder and compares the
 * settings in memory with the bytes in config.txt. A test prepares the file, loads it through
 * ExchangeSettings(true) or a whole InitInstance run, changes members directly, saves, and reads
 * the file back. Record and Later are snapshots of two groups of settings, so one comparison
 * covers a group. The application object outlives a test, so the fixture resets both groups before
 * and after. A full run loads, falls back to defaults if the width is below one, shows the window,
 * then saves.
 */
#include "app/CaptureApp.h"
#include "app/IniFile.h"

#include "FileSizeLimit.h"
#include "NativeLines.h"
#include "TempDir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ui/sim/SimDialogPeer.h"
#include "ui/sim/SimPlatform.h"

namespace {

// The record as a comparable value.
struct Record {
    // The order of the fields matters: RecordOf, the constants and the case tables fill them by
    // position, and two swapped integers would still compile.
    std::int32_t imgType, jpgQuality, x, y, w, h, pause;
    std::string imgBase;
    std::int32_t dlgX, dlgY, min;
    bool operator==(const Record&) const = default;
};

// GoogleTest prints a failed comparison through this operator. The quotes around the base make
// blanks at its ends visible, as in " /a b ".
std::ostream& operator<<(std::ostream& out, const Record& r) {
    return out << "{" << r.imgType << " " << r.jpgQuality << " " << r.x << " " << r.y << " " << r.w
               << " " << r.h << " " << r.pause << " \"" << r.imgBase << "\" " << r.dlgX << " "
               << r.dlgY << " " << r.min << "}";
}

Record RecordOf(const CCaptureApp& app) {
    return {app.m_nImgType, app.m_nJpgQuality, app.m_nX,    app.m_nY,    app.m_nW,  app.m_nH,
            app.m_nPause,   app.m_sImgBase,    app.m_nDlgX, app.m_nDlgY, app.m_bMin};
}

// Changes memory only. The file keeps its old values until ExchangeSettings(false) or the end of a
// run.
void SetRecord(CCaptureApp& app, const Record& r) {
    app.m_nImgType = r.imgType;
    app.m_nJpgQuality = r.jpgQuality;
    app.m_nX = r.x;
    app.m_nY = r.y;
    app.m_nW = r.w;
    app.m_nH = r.h;
    app.m_nPause = r.pause;
    app.m_sImgBase = r.imgBase;
    app.m_nDlgX = r.dlgX;
    app.m_nDlgY = r.dlgY;
    app.m_bMin = r.min;
}

// Its width of 0 is below the smallest valid one, so a run that finds no stored width puts
// kDefaults in its place.
const Record kEmpty{0, 0, 0, 0, 0, 0, 0, "", 0, 0, 0};

// The settings added after the first eleven, which have defaults of their own.
struct Later {
    // m_nPngLevel, m_nDocument and m_sOcrLang are not part of this group, so SetLater and the
    // fixture leave them as they are.
    std::int32_t stopRule;
    std::string firstKey, nextKey;
    std::int32_t maxFrames, autoPause, runLog;
    bool operator==(const Later&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Later& l) {
    return out << "{" << l.stopRule << " \"" << l.firstKey << "\" \"" << l.nextKey << "\" "
               << l.maxFrames << " " << l.autoPause << " " << l.runLog << "}";
}

// Filled by position, so the order here must follow the fields of Later. The two key strings are
// neighbours and could be swapped without a compile error.
Later LaterOf(const CCaptureApp& app) {
    return {app.m_nStopRule,  app.m_sFirstKey,  app.m_sNextKey,
            app.m_nMaxFrames, app.m_bAutoPause, app.m_bRunLog};
}

void SetLater(CCaptureApp& app, const Later& l) {
    app.m_nStopRule = l.stopRule;
    app.m_sFirstKey = l.firstKey;
    app.m_sNextKey = l.nextKey;
    app.m_nMaxFrames = l.maxFrames;
    app.m_bAutoPause = l.autoPause;
    app.m_bRunLog = l.runLog;
}

// A key absent from the file loads as the value here, whereas an absent key of the first eleven
// loads as zero or empty.
const Later kLaterDefaults{0, "Home", "Page_Down", 0, 0, 0};
// Where frames go by default: the user's home on Linux, a fixed folder on Windows.
#ifdef _WIN32
const std::string kDefaultBase = "C:\\buffer";
const std::string kSeparator = "\\";
#else
// Follows from the home folder that SetUp gives the simulated platform, /home/tester, with /buffer
// added. Changing one means changing the other.
const std::string kDefaultBase = "/home/tester/buffer";
const std::string kSeparator = "/";
#endif
// Must agree with kDefaultFile below, value for value. The width of 384 is valid, so a file
// written from these defaults is not reset at the next start.
const Record kDefaults{2, 100, 6, 46, 384, 288, 500, kDefaultBase, 300, 0, 0};
// Uses kDefaultBase while it is being built, so it has to stay below it: within one source file
// such constants are initialised from top to bottom.
const std::string kDefaultFile = NativeLines("[Main]\n"
                                             "m_nImgType=2\n"
                                             "m_nJpgQuality=100\n"
                                             "m_nX=6\n"
                                             "m_nY=46\n"
                                             "m_nW=384\n"
                                             "m_nH=288\n"
                                             "m_nPause=500\n"
                                             "m_sImgBase=" +
                                             kDefaultBase +
                                             "\n"
                                             "m_nDlgX=300\n"
                                             "m_nDlgY=0\n"
                                             "m_bMin=0\n");

// The tests below put the record back as they found it, so this holds in any order.
TEST(CCaptureApp, StartsWithTheTitleAndAnEmptyRecord) {
    const CCaptureApp& app = CaptureApp();
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(app.m_sTitle, "Layercopier 0.2.1");
    // Creating the object does not fill in the defaults; that is left to start-up or to a call of
    // SetDefaults.
    EXPECT_EQ(RecordOf(app), kEmpty);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// Gives every test its own folder and simulated platform around the one shared application object.
// Only the shared object can carry values from one test to the next, which is why both SetUp and
// TearDown reset it.
class CaptureAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings file is looked for beside the executable, so placing the pretended
        // executable in the temporary folder keeps config.txt there too.
        m_sim.moduleFileName = m_dir / "layercopier";
        m_sim.homeDirectory = "/home/tester";
        SetSimPlatform(&m_sim);
        SetRecord(m_app, kEmpty);
        SetLater(m_app, kLaterDefaults);
    }
    void TearDown() override {
        SetRecord(m_app, kEmpty);
        SetLater(m_app, kLaterDefaults);
        // The platform was installed by address and m_sim dies with the fixture, so it is taken
        // out here, before that address becomes stale.
        SetSimPlatform(nullptr);
    }

    std::string ConfigPath() const { return m_dir / "config.txt"; }
    // Binary mode keeps CR LF and LF exactly as the test wrote them. The unnamed stream closes at
    // the end of the statement, so the bytes are on disk before the program reads them.
    void WriteConfig(const std::string& text) const {
        std::ofstream(ConfigPath(), std::ios::binary) << text;
    }
    std::string Config() const { return ReadWholeFile(ConfigPath()); }

    // Runs the program's start-up; script runs while the main window is open, then the
    // window is closed with Escape as a user would.
    bool Run(const std::function<void(SimDialogPeer&)>& script = {}) {
        // The script is captured by value, so the stored closure does not depend on the lifetime
        // of the argument, which may be a temporary.
        m_sim.SetModalScript([this, script](SimDialogPeer& peer) {
            ++m_windowsShown;
            EXPECT_EQ(m_app.m_pMainWnd, &peer.Owner());
            if (script) {
                script(peer);
            }
            // Comes after the script, so the script sees an open window and the file as it was
            // before the closing save.
            peer.PressEscape();
        });
        return m_app.InitInstance();
    }

    // What a fresh load of config.txt gives.
    Record Reload() {
        // The record is put back afterwards, so this can be called while the window is open
        // without changing what the run will save. The later settings are not put back: they stay
        // as the file gave them.
        const Record kept = RecordOf(m_app);
        // Starting from empty makes a value that the load fails to set show up as zero instead of
        // passing with its old value.
        SetRecord(m_app, kEmpty);
        m_app.ExchangeSettings(true);
        const Record loaded = RecordOf(m_app);
        SetRecord(m_app, kept);
        return loaded;
    }

    TempDir m_dir;
    SimPlatform m_sim;
    CCaptureApp& m_app = CaptureApp();
    // Starts at zero for each test, because GoogleTest builds a new fixture object every time.
    int m_windowsShown = 0;
};

TEST_F(CaptureAppTest, FirstStartWritesTheDefaultsBeforeTheWindowOpens) {
    std::string atShow;
    // False is the normal result here, not an error: the window has already opened and closed when
    // InitInstance returns. The file is read inside the script because the closing save would
    // otherwise hide a start-up that wrote nothing.
    EXPECT_FALSE(Run([&](SimDialogPeer&) { atShow = Config(); }));
    EXPECT_EQ(m_windowsShown, 1);
    EXPECT_EQ(atShow, kDefaultFile);
    // After the window the file holds the record, whatever the window did with it.
    EXPECT_EQ(Reload(), RecordOf(m_app));
    EXPECT_EQ(m_app.m_pMainWnd, nullptr);
    EXPECT_TRUE(m_sim.MessageBoxes().empty());
    // Also shows that saving leaves no helper file behind in the folder.
    EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"config.txt"}));
}

TEST_F(CaptureAppTest, LoadAndSaveUseConfigBesideTheExecutable) {
    // Every value differs from both its default and zero, so a setting that is dropped or replaced
    // cannot pass unnoticed. The negative positions check that the sign survives; no window opens
    // here to clamp them.
    const Record stored{1, 75, -3, 12, 640, 480, 250, "/data/frames/shot_", -40, 20, 1};
    SetRecord(m_app, stored);
    ASSERT_TRUE(m_app.ExchangeSettings(false));
    EXPECT_EQ(m_app.m_sModulePath, m_dir / "layercopier");
    // The folder is stored with its separator at the end, so a file name can be appended directly.
    EXPECT_EQ(m_app.m_sExeDir, m_dir.Path() + kSeparator);
    EXPECT_EQ(m_app.SettingsFilePath(), ConfigPath());
    EXPECT_EQ(Config(),
              NativeLines("[Main]\nm_nImgType=1\nm_nJpgQuality=75\nm_nX=-3\nm_nY=12\nm_nW=640\n"
                          "m_nH=480\nm_nPause=250\nm_sImgBase=/data/frames/shot_\nm_nDlgX=-40\n"
                          "m_nDlgY=20\nm_bMin=1\n"));
    EXPECT_EQ(Reload(), stored);
    // The current directory plays no part.
    m_sim.currentDirectory = "/somewhere/else";
    EXPECT_EQ(Reload(), stored);
}

TEST_F(CaptureAppTest, LoadKeepsOtherLinesAndReadsMissingKeysAsZero) {
    // Only m_nW and m_nH are present, and 384px reads as 384 because the text after the digits is
    // ignored.
    WriteConfig("; mine\r\n[Main]\r\nm_nW=384px\r\nm_nH=10\r\n[Other]\r\nx=1\r\n");
    m_app.ExchangeSettings(true);
    EXPECT_EQ(RecordOf(m_app), (Record{0, 0, 0, 0, 384, 10, 0, "", 0, 0, 0}));
    m_app.m_nImgType = 2;
    ASSERT_TRUE(m_app.ExchangeSettings(false));
    // Keys already present keep their place, and 384px becomes 384. The nine absent keys follow at
    // the end of [Main], before [Other], in exchange order. The new lines take the file's CR LF on
    // Linux as well, so NativeLines is not used here.
    EXPECT_EQ(Config(), "; mine\r\n[Main]\r\nm_nW=384\r\nm_nH=10\r\nm_nImgType=2\r\n"
                        "m_nJpgQuality=0\r\nm_nX=0\r\nm_nY=0\r\nm_nPause=0\r\nm_sImgBase=\r\n"
                        "m_nDlgX=0\r\nm_nDlgY=0\r\nm_bMin=0\r\n[Other]\r\nx=1\r\n");
}

TEST_F(CaptureAppTest, LaterSettingsAreWrittenOnlyWhenChangedOrAlreadyThere) {
    // All eleven keys are present, so a save adds none of them and any difference in the file
    // comes from the later settings.
    const std::string eleven = "[Main]\nm_nImgType=2\nm_nJpgQuality=100\nm_nX=6\nm_nY=46\n"
                               "m_nW=384\nm_nH=288\nm_nPause=500\nm_sImgBase=/b\nm_nDlgX=300\n"
                               "m_nDlgY=0\nm_bMin=0\n";
    // In "changed", the empty first key is written as an empty value because it differs from Home.
    // In "one changed", only m_nMaxFrames appears, as the other five still have their defaults.
    const struct {
        const char* name;
        std::string before; // lines after the eleven in the file, or "" for none
        Later loaded;
        Later saved;       // what the program holds at exit
        std::string after; // lines after the eleven once saved
    } cases[] = {
        {"untouched", "", kLaterDefaults, kLaterDefaults, ""},
        {"changed",
         "",
         kLaterDefaults,
         {1, "", "Right", 3, 1, 1},
         "m_nStopRule=1\nm_sFirstKey=\nm_sNextKey=Right\nm_nMaxFrames=3\nm_bAutoPause=1\n"
         "m_bRunLog=1\n"},
        {"one changed",
         "",
         kLaterDefaults,
         {0, "Home", "Page_Down", 10, 0, 0},
         "m_nMaxFrames=10\n"},
        {"back to the default",
         "m_nMaxFrames=7\nm_sNextKey=Right\n",
         {0, "Home", "Right", 7, 0, 0},
         kLaterDefaults,
         "m_nMaxFrames=0\nm_sNextKey=Page_Down\n"},
        {"read as stored",
         "m_nStopRule=1\nm_sFirstKey=End\nm_bAutoPause=1\nm_bRunLog=1\n",
         {1, "End", "Page_Down", 0, 1, 1},
         {1, "End", "Page_Down", 0, 1, 1},
         "m_nStopRule=1\nm_sFirstKey=End\nm_bAutoPause=1\nm_bRunLog=1\n"},
    };
    for (const auto& c : cases) {
        WriteConfig(NativeLines(eleven + c.before));
        // Values no case expects, so a load that left an absent key alone, instead of giving it
        // its default, would fail the next check.
        SetLater(m_app, {9, "x", "y", 9, 9, 9});
        m_app.ExchangeSettings(true);
        EXPECT_EQ(LaterOf(m_app), c.loaded) << c.name;
        SetLater(m_app, c.saved);
        ASSERT_TRUE(m_app.ExchangeSettings(false)) << c.name;
        // In "back to the default" the lines stay although their values are now defaults, because
        // the keys were already in the file. They also keep the file's order, m_nMaxFrames before
        // m_sNextKey.
        EXPECT_EQ(Config(), NativeLines(eleven + c.after)) << c.name;
    }
}

// PNG's effort, read as stored and written only when it is not the default or already there.
TEST_F(CaptureAppTest, PngLevelIsWrittenOnlyWhenChangedOrAlreadyThere) {
    const std::string eleven = "[Main]\nm_nImgType=3\nm_nJpgQuality=100\nm_nX=6\nm_nY=46\n"
                               "m_nW=384\nm_nH=288\nm_nPause=500\nm_sImgBase=/b\nm_nDlgX=300\n"
                               "m_nDlgY=0\nm_bMin=0\n";
    // The default is 2. Without a stored line a 2 adds nothing and a 3 adds one; with
    // m_nPngLevel=1 stored, going back to 2 rewrites the line instead of removing it.
    const struct {
        std::string before;
        std::int32_t loaded, saved;
        std::string after;
    } cases[] = {
        {"", 2, 2, ""},
        {"", 2, 3, "m_nPngLevel=3\n"},
        {"m_nPngLevel=1\n", 1, 1, "m_nPngLevel=1\n"},
        {"m_nPngLevel=1\n", 1, 2, "m_nPngLevel=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before + " -> " + std::to_string(c.saved));
        WriteConfig(NativeLines(eleven + c.before));
        m_app.m_nPngLevel = 9;
        m_app.ExchangeSettings(true);
        EXPECT_EQ(m_app.m_nPngLevel, c.loaded);
        m_app.m_nPngLevel = c.saved;
        ASSERT_TRUE(m_app.ExchangeSettings(false));
        EXPECT_EQ(Config(), NativeLines(eleven + c.after));
    }
    // TearDown does not reach this setting, so without this line the last case's value would pass
    // to the next test.
    m_app.m_nPngLevel = kDefaultPngLevel;
}

TEST_F(CaptureAppTest, DocumentSettingsAreWrittenOnlyWhenChangedAndTheLanguageIsOnlyNames) {
    const std::string eleven = "[Main]\nm_nImgType=2\nm_nJpgQuality=100\nm_nX=6\nm_nY=46\n"
                               "m_nW=384\nm_nH=288\nm_nPause=500\nm_sImgBase=/b\nm_nDlgX=300\n"
                               "m_nDlgY=0\nm_bMin=0\n";
    // A language that is empty or looks like a path is read as eng, and the save replaces the
    // stored text with it. A document number of 7 is kept as read.
    const struct {
        std::string before;
        std::int32_t document;
        std::string lang;  // as read
        std::string after; // the lines after the eleven, saved as read
    } cases[] = {
        {"", 0, "eng", ""},
        {"m_nDocument=2\nm_sOcrLang=eng+deu\n", 2, "eng+deu",
         "m_nDocument=2\nm_sOcrLang=eng+deu\n"},
        {"m_sOcrLang=eng\n", 0, "eng", "m_sOcrLang=eng\n"},
        {"m_sOcrLang=../../etc/x\n", 0, "eng", "m_sOcrLang=eng\n"},
        {"m_sOcrLang=\n", 0, "eng", "m_sOcrLang=eng\n"},
        {"m_nDocument=7\n", 7, "eng", "m_nDocument=7\n"},
    };
    for (const auto& c : cases) {
        WriteConfig(NativeLines(eleven + c.before));
        m_app.m_nDocument = 9;
        m_app.m_sOcrLang = "x";
        m_app.ExchangeSettings(true);
        EXPECT_EQ(m_app.m_nDocument, c.document) << c.before;
        EXPECT_EQ(m_app.m_sOcrLang, c.lang) << c.before;
        ASSERT_TRUE(m_app.ExchangeSettings(false));
        EXPECT_EQ(Config(), NativeLines(eleven + c.after)) << c.before;
    }
    // Every later key has its place after the eleven, the document's last.
    WriteConfig(NativeLines(eleven));
    // Loading the bare eleven clears what the last case left in memory, so only the four changes
    // below can add lines to the file.
    m_app.ExchangeSettings(true);
    m_app.m_bRunLog = 1;
    m_app.m_nPngLevel = 3;
    m_app.m_nDocument = 2;
    m_app.m_sOcrLang = "deu";
    ASSERT_TRUE(m_app.ExchangeSettings(false));
    EXPECT_EQ(Config(), NativeLines(eleven + "m_bRunLog=1\nm_nPngLevel=3\nm_nDocument=2\n"
                                             "m_sOcrLang=deu\n"));
    // The fixture resets neither m_nPngLevel, m_nDocument nor m_sOcrLang, so this test cannot
    // leave them to TearDown.
    m_app.SetDefaults();
}

TEST_F(CaptureAppTest, AWidthBelowOneResetsEverySetting) {
    // None of these equals its default, so a reset that missed one of them would show.
    const std::string others = "m_nImgType=1\nm_nJpgQuality=50\nm_nX=1\nm_nY=2\nm_nH=3\n"
                               "m_nPause=4\nm_sImgBase=/x/y\nm_nDlgX=5\nm_nDlgY=6\nm_bMin=1\n";
    // Text without leading digits, an empty value and an absent key all read as 0. So does 0x180:
    // reading stops at the x, although as a hexadecimal number it would be 384 and valid.
    for (const char* width :
         {"m_nW=0\n", "m_nW=-5\n", "m_nW=abc\n", "m_nW=0x180\n", "m_nW=\n", "m_nW= -1\n", ""}) {
        WriteConfig("[Main]\n" + others + width + "m_nMaxFrames=4\nm_sNextKey=Left\n");
        SetRecord(m_app, kEmpty);
        // Stays empty if the script never runs, so the check after the run also fails when no
        // window was shown.
        Record atShow = kEmpty;
        Run([&](SimDialogPeer&) {
            atShow = RecordOf(m_app);
            // Reading the file while the window is open shows that the defaults were saved at
            // start-up, not just set in memory.
            EXPECT_EQ(Reload(), kDefaults) << width;
            // Reload has just read these from the file, so the stored m_nMaxFrames=4 and
            // m_sNextKey=Left must already have been overwritten.
            EXPECT_EQ(LaterOf(m_app), kLaterDefaults) << width;
        });
        EXPECT_EQ(atShow, kDefaults) << width;
    }
    EXPECT_TRUE(m_sim.MessageBoxes().empty());
}

TEST_F(CaptureAppTest, AValidWidthKeepsTheStoredSettings) {
    // A width of at least 1 is enough to keep the file: absent settings stay zero and do not get
    // defaults. The first case keeps the blanks around the path; the second matches section and
    // key whatever their case.
    const struct {
        const char* file;
        Record expected;
    } cases[] = {
        {"[Main]\nm_nImgType=3\nm_nW=384px\nm_sImgBase= /a b \nm_nDlgX=-40\n",
         {3, 0, 0, 0, 384, 0, 0, " /a b ", 0, 0, 0}}, // the window clamps -40 as it opens
        {"[main]\nM_NW=1\n", {0, 0, 0, 0, 1, 0, 0, "", 0, 0, 0}},
    };
    for (const auto& c : cases) {
        WriteConfig(c.file);
        SetRecord(m_app, kEmpty);
        std::string fileAtShow;
        Run([&](SimDialogPeer&) {
            EXPECT_EQ(RecordOf(m_app), c.expected) << c.file;
            fileAtShow = Config();
        });
        EXPECT_EQ(fileAtShow, c.file); // nothing written before the window
    }
}

TEST_F(CaptureAppTest, ChangesReachTheFileOnlyWhenTheWindowCloses) {
    // A complete file with a valid width gives start-up no reason to save, so the change seen at
    // the end comes from the closing save.
    WriteConfig(kDefaultFile);
    Run([&](SimDialogPeer&) {
        m_app.m_nX = 77;
        m_app.m_sImgBase = "/new/base";
        EXPECT_EQ(Config(), kDefaultFile);
    });
    const Record saved = Reload();
    EXPECT_EQ(saved.x, 77);
    EXPECT_EQ(saved.imgBase, "/new/base");
}

TEST_F(CaptureAppTest, DefaultImageBaseIsTheHomeBufferOnLinuxAndCBufferOnWindows) {
#ifdef _WIN32
    m_sim.homeDirectory = "C:\\users\\tester";
    m_app.SetDefaults();
    EXPECT_EQ(m_app.m_sImgBase, "C:\\buffer");
#else
    // The home folder must be an absolute path. A slash at its end is not doubled, so /root/ gives
    // /root/buffer, and anything unusable falls back to /tmp.
    const struct {
        const char* home;
        const char* expected;
    } cases[] = {
        {"/home/tester", "/home/tester/buffer"},
        {"/root/", "/root/buffer"},
        {"/", "/buffer"},
        {"", "/tmp/buffer"},         // no entry in the password database
        {"relative", "/tmp/buffer"}, // not a usable home
    };
    for (const auto& c : cases) {
        m_sim.homeDirectory = c.home;
        m_app.SetDefaults();
        EXPECT_EQ(m_app.m_sImgBase, c.expected) << c.home;
    }
#endif
}

TEST_F(CaptureAppTest, FailedSavesAreReportedAtFirstStartAndAtExit) {
    // The folder "missing" is never created, so config.txt can be neither read nor written: the
    // load finds nothing and both saves fail.
    m_sim.moduleFileName = m_dir / "missing" + kSeparator + "layercopier";
    EXPECT_FALSE(Run());
    EXPECT_EQ(m_windowsShown, 1); // the program still runs
    const std::string expected = "The settings could not be saved to " + m_dir.Path() + kSeparator +
                                 "missing" + kSeparator + "config.txt:\nNo such file or directory";
    // One box for the defaults saved at start-up and one for the save at exit; the first failure
    // does not prevent the second attempt.
    ASSERT_EQ(m_sim.MessageBoxes().size(), 2u);
    for (const SimMessageBox& box : m_sim.MessageBoxes()) {
        EXPECT_EQ(box.text, expected);
        EXPECT_EQ(box.icon, MessageBoxIcon::Error);
    }
    // A failed save must not create the folder it lacked.
    EXPECT_TRUE(m_dir.Entries().empty());
}

// The save writes the file once, with the very bytes that writing the eleven keys one by one
// in the exchange order leaves: lines, order, line ends, comments and other sections alike.
TEST_F(CaptureAppTest, SaveGivesTheBytesOfKeyByKeyWrites) {
    // Must hold the same values as the key table in the loop, since one feeds the program's save
    // and the other the key-by-key writes.
    const Record record{1, 75, -3, 12, 640, 480, 250, "/data/frames/shot_", 40, 20, 1};
    // Beyond plain files, these cover a key of the same name in another section, odd case and
    // blanks around a key, a section that appears twice, a last line without an end, and a line
    // that is no setting.
    const char* const olds[] = {
        nullptr, // no file yet
        "",
        "; mine\r\n[Main]\r\nm_nW=384px\r\nm_nH=10\r\n[Other]\r\nx=1\r\n",
        "[Other]\nm_nX=5\n[main]\n M_NX = 9\nm_bMin=0\n;c\n\n[Main]\nm_nY=1\n",
        "[Main]\nm_nImgType=1\nm_nX=-3", // no line end at the end
        "junk line\r\n[Main]\r\nm_sImgBase=/data/frames/shot_\r\n",
    };
    const std::string byKey = m_dir / "by-key.txt";
    for (const char* old : olds) {
        // Both files go first, so the null case really starts without a file. That differs from
        // the empty string, which starts from an existing file of no bytes.
        std::filesystem::remove(ConfigPath());
        std::filesystem::remove(byKey);
        if (old != nullptr) {
            WriteConfig(old);
            std::ofstream(byKey, std::ios::binary) << old;
        }
        // The order is part of the expected result: absent keys are added as they are written, so
        // another order would give other bytes.
        const std::pair<const char*, std::string> values[] = {
            {"m_nImgType", "1"}, {"m_nJpgQuality", "75"},
            {"m_nX", "-3"},      {"m_nY", "12"},
            {"m_nW", "640"},     {"m_nH", "480"},
            {"m_nPause", "250"}, {"m_sImgBase", record.imgBase},
            {"m_nDlgX", "40"},   {"m_nDlgY", "20"},
            {"m_bMin", "1"},
        };
        for (const auto& [key, value] : values) {
            ASSERT_TRUE(IniWriteString(byKey, "Main", key, value));
        }
        SetRecord(m_app, record);
        ASSERT_TRUE(m_app.ExchangeSettings(false));
        EXPECT_EQ(Config(), ReadWholeFile(byKey)) << (old != nullptr ? old : "(no file)");
    }
}

// A save is one write: when it fails, the old file stays whole, not half old and half new.
// Values of the same length (m_nX, m_nW) fit under the limit; the longer one does not.
TEST_F(CaptureAppTest, TheSettingsFileSurvivesAFailedSave) {
    LC_NEEDS_FILE_SIZE_LIMIT();
    const std::string zeroWidth = NativeLines("[Main]\nm_nImgType=2\nm_nJpgQuality=100\nm_nX=7\n"
                                              "m_nY=46\nm_nW=0\nm_nH=288\n");
    const struct {
        const char* name;
        std::string old;
        // A stored width of 384 means only the save at exit fails. A width of 0 also makes
        // start-up save the defaults, so two saves fail.
        int boxes;
    } cases[] = {
        {"at exit", kDefaultFile, 1},
        {"at start-up, by the width rule", zeroWidth, 2},
    };
    for (const auto& c : cases) {
        WriteConfig(c.old);
        // The platform keeps its boxes for the whole test, so each case counts from where the one
        // before it stopped.
        const std::size_t boxesBefore = m_sim.MessageBoxes().size();
        {
            // Any write that makes the file grow fails part-way, as on a full disk.
            FileSizeLimit limit(c.old.size());
            Run([&](SimDialogPeer&) {
                m_app.m_nX = 8;
                m_app.m_nW = 385;
                m_app.m_sImgBase = "/a/much/longer/path/than/before";
            });
        }
        EXPECT_EQ(Config(), c.old) << c.name;
        // A failed save must not leave a partly written helper file beside the old one either.
        EXPECT_EQ(m_dir.Entries(), (std::vector<std::string>{"config.txt"}));
        ASSERT_EQ(m_sim.MessageBoxes().size(), boxesBefore + c.boxes) << c.name;
        EXPECT_EQ(m_sim.MessageBoxes().back().text,
                  "The settings could not be saved to " + ConfigPath() + ":\nFile too large");
    }
}

TEST_F(CaptureAppTest, ASaveThatCannotStoreAValueSaysSoAndKeepsTheRest) {
    WriteConfig(kDefaultFile);
    ASSERT_TRUE(m_app.ExchangeSettings(true));
    // Written as it stands, this value would add a second [Main] section and a width of 0 to the
    // file.
    m_app.m_sImgBase = "/a\n[Main]\nm_nW=0";
    m_app.m_nX = 8;
    std::string reason;
    EXPECT_FALSE(m_app.ExchangeSettings(false, &reason));
    EXPECT_NE(reason.find("line break"), std::string::npos) << reason;
    // The refused value costs only its own key: m_nX is saved as 8, while m_sImgBase keeps the
    // path the file had before.
    const Record saved = Reload();
    EXPECT_EQ(saved.x, 8);
    EXPECT_EQ(saved.w, 384);
    EXPECT_EQ(saved.imgBase, kDefaultBase);
}

// A key description that does not read is read as the default keys and saved so; one that
// reads is kept in its stored form, and "none" (or nothing) for the first key is none.
TEST_F(CaptureAppTest, KeyDescriptionsAreReadInTheirStoredFormOrAsTheDefaults) {
    const std::string eleven = "[Main]\nm_nImgType=2\nm_nJpgQuality=100\nm_nX=6\nm_nY=46\n"
                               "m_nW=384\nm_nH=288\nm_nPause=500\nm_sImgBase=/b\nm_nDlgX=300\n"
                               "m_nDlgY=0\nm_bMin=0\n";
    // The two keys are judged separately, so a bad next key leaves a good first key alone.
    // Modifiers may be in any case and come out as ctrl before shift, and extra blanks between
    // chords shrink to one. A modifier without a key, or given twice, does not read.
    const struct {
        std::string first, next; // as stored
        std::string readFirst, readNext;
    } cases[] = {
        {"Escape", "PageDown", "Escape", "Page_Down"}, // any keysym; a misspelling is none
        {"A", "home", "A", "Page_Down"},               // the names are case-sensitive
        {"F5", "", "F5", "Page_Down"},                 // no next key is no key at all
        {"none", "Next", "", "Next"},
        {"", "Prior", "", "Prior"},
        {"Tab", "space", "Tab", "space"},
        {"0", "z", "0", "z"},
        {"Control+Home", "g  g", "ctrl+Home", "g g"},
        {"SHIFT+ctrl+End", "shift+space", "ctrl+shift+End", "shift+space"},
        {"ctrl+", "ctrl+ctrl+Next", "Home", "Page_Down"},
        {"(none)", "KP_Next", "", "KP_Next"},
    };
    for (const auto& c : cases) {
        // Both lines are always present, so the save writes both keys even when they equal the
        // defaults.
        WriteConfig(
            NativeLines(eleven + "m_sFirstKey=" + c.first + "\nm_sNextKey=" + c.next + "\n"));
        m_app.ExchangeSettings(true);
        EXPECT_EQ(m_app.m_sFirstKey, c.readFirst) << c.first;
        EXPECT_EQ(m_app.m_sNextKey, c.readNext) << c.next;
        ASSERT_TRUE(m_app.ExchangeSettings(false));
        // The file now holds the form that was read: Control+Home has become ctrl+Home, and the
        // misspelt PageDown has become Page_Down.
        EXPECT_EQ(Config(), NativeLines(eleven + "m_sFirstKey=" + c.readFirst +
                                        "\nm_sNextKey=" + c.readNext + "\n"))
            << c.first << " " << c.next;
    }
}

} // namespace
