/*
 * Checks how a settings store finds its INI file and how it reads and writes values there. The
 * path tests hand in a module path and a working directory, or install a simulated platform that
 * supplies them, and compare the resolved name. The value tests share a fixture with a temporary
 * directory and compare what a store returns with what the file holds. A store carries its
 * section, text buffer and last error from call to call, so the order of calls within a test
 * matters.
 */
#include "app/ProfileFile.h"

#include "NativeLines.h"
#include "TempDir.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "ui/WinApp.h"
#include "ui/sim/SimPlatform.h"

namespace {

// --- Where the file is ---

struct PathCase {
    PathStyle style;
    const char* module;
    const char* cwd;
    // True takes the module's directory as the base, false the working directory; a file that is
    // already absolute ignores both.
    bool exeDir;
    // Empty means the module's own name with its extension replaced by .ini, or with .ini added
    // when it has none.
    const char* file;
    const char* expected;
};

// Trailing separators of the working directory collapse into one, so C:\work// gives
// C:\work\cap.ini. Under Windows rules a drive letter or two leading backslashes keep a name as it
// is, even E:x.ini. A single leading slash does not: \x.ini is joined to the directory and both
// separators stay, as in D:\tools\\x.ini. Under POSIX rules one leading slash is enough.
const PathCase kPathCases[] = {
    // Windows rules.
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work", true, "", "D:\\tools\\cap.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work", false, "", "C:\\work\\cap.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work\\", false, "", "C:\\work\\cap.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work\\\\", false, "", "C:\\work\\cap.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work//", false, "", "C:\\work\\cap.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\", false, "", "C:\\cap.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work", true, "sub\\x.ini",
     "D:\\tools\\sub\\x.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work", false, "sub\\x.ini",
     "C:\\work\\sub\\x.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work", true, "E:\\a\\x.ini", "E:\\a\\x.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work", true, "E:x.ini", "E:x.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work", true, "\\\\srv\\share\\x.ini",
     "\\\\srv\\share\\x.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work", true, "\\x.ini", "D:\\tools\\\\x.ini"},
    {PathStyle::Windows, "D:\\tools\\cap.exe", "C:\\work", true, "/x.ini", "D:\\tools\\/x.ini"},
    {PathStyle::Windows, "D:\\tools\\config.txt", "C:\\work", true, "D:\\tools\\config.txt",
     "D:\\tools\\config.txt"},
    // _splitpath: slashes separate too, the extension is the file name's last dot only.
    {PathStyle::Windows, "D:/v1.2/cap.tool.exe", "C:\\work", true, "", "D:/v1.2/cap.tool.ini"},
    {PathStyle::Windows, "D:\\v1.2\\cap", "C:\\work", true, "", "D:\\v1.2\\cap.ini"},
    // POSIX rules.
    {PathStyle::Posix, "/opt/lc/layercopier", "/home/u", true, "", "/opt/lc/layercopier.ini"},
    {PathStyle::Posix, "/opt/lc/layercopier", "/home/u", false, "", "/home/u/layercopier.ini"},
    {PathStyle::Posix, "/opt/lc/layercopier", "/home/u//", false, "", "/home/u/layercopier.ini"},
    {PathStyle::Posix, "/opt/lc/layercopier", "/", false, "", "/layercopier.ini"},
    {PathStyle::Posix, "/opt/v1.2/cap.exe", "/home/u", true, "", "/opt/v1.2/cap.ini"},
    {PathStyle::Posix, "/opt/lc/layercopier", "/home/u", true, "sub/x.ini", "/opt/lc/sub/x.ini"},
    {PathStyle::Posix, "/opt/lc/layercopier", "/home/u", false, "sub/x.ini", "/home/u/sub/x.ini"},
    {PathStyle::Posix, "/opt/lc/layercopier", "/home/u", true, "/etc/x.ini", "/etc/x.ini"},
    // Drive letters, network names and backslashes mean nothing on POSIX.
    {PathStyle::Posix, "/opt/lc/layercopier", "/home/u", true, "C:x.ini", "/opt/lc/C:x.ini"},
    {PathStyle::Posix, "/opt/lc/layercopier", "/home/u", true, "\\\\srv\\x.ini",
     "/opt/lc/\\\\srv\\x.ini"},
    {PathStyle::Posix, "/opt/a\\b/cap", "/home/u", true, "", "/opt/a\\b/cap.ini"},
};

TEST(CProfileFile, ResolvesTheFileByThePathRules) {
    for (const PathCase& c : kPathCases) {
        // Paths and style are passed in, so both rule sets run whatever the host is.
        const CProfileFile store(c.file, "Main", c.exeDir, {c.module, c.cwd}, c.style);
        EXPECT_EQ(store.File(), c.expected)
            << (c.style == PathStyle::Windows ? "Windows" : "POSIX") << " module " << c.module
            << ", cwd " << c.cwd << ", exeDir " << c.exeDir << ", file \"" << c.file << "\"";
    }
}

// With no paths passed in, the store has to ask the installed platform, and the host's own path
// rules apply. Module and working directory differ, so mixing them up would show in the result.
TEST(CProfileFile, AsksThePlatformForThePaths) {
    SimPlatform sim;
    SetSimPlatform(&sim);
#ifdef _WIN32
    sim.moduleFileName = "C:\\lc\\layercopier.exe";
    sim.currentDirectory = "D:\\run\\";
    EXPECT_EQ(CProfileFile("", "Main", true).File(), "C:\\lc\\layercopier.ini");
    EXPECT_EQ(CProfileFile("x.ini", "Main", false).File(), "D:\\run\\x.ini");
    EXPECT_EQ(CProfileFile::DefaultIniPath(false), "D:\\run\\layercopier.ini");
    std::string path = "a\\b.ini";
    CProfileFile::MakeAbsolutePath(path, true);
    EXPECT_EQ(path, "C:\\lc\\a\\b.ini");
#else
    sim.moduleFileName = "/opt/lc/layercopier";
    sim.currentDirectory = "/srv/run/";
    EXPECT_EQ(CProfileFile("", "Main", true).File(), "/opt/lc/layercopier.ini");
    EXPECT_EQ(CProfileFile("x.ini", "Main", false).File(), "/srv/run/x.ini");
    EXPECT_EQ(CProfileFile::DefaultIniPath(false), "/srv/run/layercopier.ini");
    std::string path = "a/b.ini";
    // The argument is rewritten in place, here against the module's directory.
    CProfileFile::MakeAbsolutePath(path, true);
    EXPECT_EQ(path, "/opt/lc/a/b.ini");
#endif
    // The platform is a local, so its pointer must be withdrawn before the test returns. EXPECT
    // checks carry on after a failure, so this line is reached even then.
    SetSimPlatform(nullptr);
}

// The first check must run before the application object exists, when an empty section stays
// empty. Once it is constructed, the same call yields its name, while a section given outright
// still wins.
TEST(CProfileFile, EmptySectionIsTheApplicationsName) {
    const ProcessPaths paths{"/opt/lc/layercopier", "/"};
    EXPECT_EQ(CProfileFile("/x.ini", "", true, paths).Section(), "");
    CWinApp app("Layercopier");
    EXPECT_EQ(CProfileFile("/x.ini", "", true, paths).Section(), "Layercopier");
    EXPECT_EQ(CProfileFile("/x.ini", "Main", true, paths).Section(), "Main");
}

// --- Values ---

class ProfileValues : public ::testing::Test {
protected:
    // Every store made here opens the same file, so a second one sees only what the first has put
    // on disk.
    CProfileFile Store(const std::string& section = "Main") {
        return CProfileFile(m_dir / "config.txt", section, true, {m_dir / "lc", m_dir.Path()});
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // store reads it.
    void WriteFile(const std::string& text) { std::ofstream(m_dir / "config.txt") << text; }
    std::string FileText() const { return ReadWholeFile(m_dir / "config.txt"); }

    TempDir m_dir;
};

// The default stands in only for a missing key. A value without leading digits reads as 0 even
// when the default is 5, 0x180 stops at the x and gives 0, and a number too large is held at
// 2147483647.
TEST_F(ProfileValues, IntegersReadAsAtoiReadsThem) {
    WriteFile("[Main]\nplain=42\nblank= 42\ntail=42px\nletters=abc\nempty=\nneg=-7\n"
              "hex=0x180\nhuge=99999999999\n");
    CProfileFile store = Store();
    const struct {
        const char* key;
        std::int32_t nDefault;
        std::int32_t expected;
    } cases[] = {
        {"plain", 0, 42},        {"blank", 0, 42},  {"tail", 0, 42},
        {"letters", 5, 0},       {"empty", 5, 0},   {"neg", 0, -7},
        {"hex", 0, 0},           {"missing", 5, 5}, {"missing", -2147483647 - 1, -2147483647 - 1},
        {"huge", 0, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.GetInt(c.key, c.nDefault), c.expected) << c.key;
    }
}

TEST_F(ProfileValues, WritesTheFileFormat) {
    CProfileFile store = Store();
    EXPECT_TRUE(store.WriteInt("m_nX", -7));
    EXPECT_TRUE(store.WriteString("m_sImgBase", "C:\\buffer"));
    EXPECT_TRUE(store.WriteString("m_sEmpty", ""));
    // Writing a key again replaces its value where it stands, so m_nX stays the first line.
    EXPECT_TRUE(store.WriteInt("m_nX", 2147483647));
    EXPECT_EQ(FileText(),
              NativeLines("[Main]\nm_nX=2147483647\nm_sImgBase=C:\\buffer\nm_sEmpty=\n"));
    // An empty value is a value, not a missing key.
    EXPECT_EQ(store.GetString("m_sEmpty", "dflt"), "");
    EXPECT_EQ(store.GetString("m_sNone", "dflt"), "dflt");
    EXPECT_EQ(store.GetString("m_sNone"), "");
    EXPECT_EQ(store.GetString("m_sImgBase"), "C:\\buffer");
}

// The 300 characters reach the file whole, but a read returns at most the first 255.
TEST_F(ProfileValues, LongTextsAreWrittenWholeAndReadBackCut) {
    CProfileFile store = Store();
    const std::string text(300, 'x');
    ASSERT_TRUE(store.WriteString("m_sImgBase", text));
    EXPECT_EQ(FileText(), NativeLines("[Main]\nm_sImgBase=" + text + "\n"));
    EXPECT_EQ(store.GetString("m_sImgBase"), text.substr(0, 255));
    const char* value = store.GetText("m_sImgBase");
    EXPECT_EQ(std::string(value), text.substr(0, 255));
    // The buffer is the store's own and is overwritten by the next read.
    EXPECT_EQ(store.GetText("m_sNone", nullptr, "short"), value);
    // The pointer from the earlier read now shows the default, so defaults go through the same
    // buffer. A caller must copy the text before reading again.
    EXPECT_STREQ(value, "short");
}

// A section named in a read or a write becomes the store's section for later calls that name none.
TEST_F(ProfileValues, ANamedSectionSticks) {
    WriteFile("[Main]\nk=1\n[Other]\nk=2\n");
    CProfileFile store = Store();
    EXPECT_EQ(store.GetInt("k", 0), 1);
    EXPECT_EQ(store.GetInt("k", 0, "Other"), 2);
    EXPECT_EQ(store.GetInt("k", 0), 2);
    // Goes to Other, which the first read of k there left current; the read from Main below
    // switches back, so j=4 lands in Main.
    EXPECT_TRUE(store.WriteInt("j", 3));
    EXPECT_EQ(store.GetString("k", nullptr, "Main"), "1");
    EXPECT_TRUE(store.WriteInt("j", 4));
    EXPECT_TRUE(store.WriteString("x", "y", "Third"));
    EXPECT_EQ(store.GetText("x"), std::string("y"));
    EXPECT_EQ(store.Section(), "Third");
    EXPECT_EQ(FileText(), NativeLines("[Main]\nk=1\nj=4\n[Other]\nk=2\nj=3\n[Third]\nx=y\n"));
}

// False writes the variable to the file, true loads it from there. Separate stores do the two
// halves, so the values can only have come through the file.
TEST_F(ProfileValues, ExchangeMovesARecordBothWays) {
    std::int32_t number = -5;
    std::string text = "/home/u/buffer";
    {
        CProfileFile store = Store();
        EXPECT_TRUE(store.Exchange(false, &number, "m_nW"));
        EXPECT_TRUE(store.Exchange(false, &text, "m_sImgBase"));
    }
    number = 0;
    text.clear();
    {
        CProfileFile store = Store();
        EXPECT_TRUE(store.Exchange(true, &number, "m_nW"));
        EXPECT_TRUE(store.Exchange(true, &text, "m_sImgBase"));
    }
    EXPECT_EQ(number, -5);
    EXPECT_EQ(text, "/home/u/buffer");
    // Missing keys give the defaults: 0 and the empty text unless told otherwise.
    CProfileFile store = Store("Fresh");
    // Stale values show that a load with a missing key overwrites the variable instead of leaving
    // it alone.
    number = 9;
    text = "old";
    store.Exchange(true, &number, "m_nW");
    store.Exchange(true, &text, "m_sImgBase");
    EXPECT_EQ(number, 0);
    EXPECT_EQ(text, "");
    store.Exchange(true, &number, "m_nW", nullptr, 7);
    store.Exchange(true, &text, "m_sImgBase", nullptr, "dflt");
    EXPECT_EQ(number, 7);
    EXPECT_EQ(text, "dflt");
    // A null record is refused in both directions; the cast tells the integer form from the text
    // form.
    EXPECT_FALSE(store.Exchange(true, static_cast<std::int32_t*>(nullptr), "m_nW"));
    EXPECT_FALSE(store.Exchange(false, static_cast<std::string*>(nullptr), "m_sImgBase"));
}

TEST_F(ProfileValues, AFailedWriteSaysWhy) {
    // The parent directory does not exist and the store does not create it, so the write fails.
    CProfileFile store(m_dir / "missing/config.txt", "Main", true, {m_dir / "lc", "/"});
    std::int32_t number = 1;
    EXPECT_FALSE(store.Exchange(false, &number, "m_nW"));
    EXPECT_EQ(store.LastError(), "No such file or directory");
    CProfileFile good = Store();
    // A line break inside a value would split the entry in two, so the write is refused.
    EXPECT_FALSE(good.WriteString("m_sImgBase", "two\nlines"));
    EXPECT_FALSE(good.LastError().empty());
    EXPECT_TRUE(good.WriteString("m_sImgBase", "one line"));
    // A write that succeeds clears the error left by the one before.
    EXPECT_EQ(good.LastError(), "");
    // The refused text left no trace in the file.
    EXPECT_EQ(FileText(), NativeLines("[Main]\nm_sImgBase=one line\n"));
}

} // namespace
