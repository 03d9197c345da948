/*
 * Pins down how settings in INI texts are found, changed and stored, first on strings in memory
 * and then on files in a temporary folder. The table tests hand one small text at a time to
 * IniFindValue or IniSetValue, and a random test sets one key and checks that the others still
 * read as before. The file tests write a text byte for byte, go through IniReadString or
 * IniWriteString, and compare the resulting bytes and folder contents. A failed write must leave
 * the old file as it was, and hard links show whether a file was replaced or left alone.
 */
#include "app/IniFile.h"

#include "FileSizeLimit.h"
#include "TempDir.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "NativeLines.h"

namespace {

using namespace std::string_literals;

// A named pipe, which blocks whoever opens it for reading; Windows has none in its file system.
bool MakeFifo(const std::string& path) {
#ifdef _WIN32
    (void)path;
    // False means that no pipe exists at the path. The reading test can ignore this, because a
    // missing file must give the default too; the failure test leaves out its pipe case.
    return false;
#else
    return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

// What each system says when a path runs through a file.
#ifdef _WIN32
constexpr const char* kNotADirectory = "No such file or directory";
#else
constexpr const char* kNotADirectory = "Not a directory";
#endif

// Binary mode keeps "\n" and "\r\n" as given, which the byte comparisons rely on. The temporary
// stream closes at the end of the statement, so the text is on disk when this returns.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Whether a file is still the one MarkAsOld saw: a second name (a hard link) stays with the old
// file, so a file renamed over the name has one name only.
void MarkAsOld(const std::string& path) {
    std::filesystem::create_hard_link(path, path + ".old");
}

// Two names mean that the path still leads to the marked file. After a rename over the path the
// new file has a count of 1. Writing into the old file in place would keep the count at 2.
bool StillOld(const std::string& path) {
    return std::filesystem::hard_link_count(path) == 2;
}

// --- Reading a text ---

struct FindCase {
    const char* what;
    std::string text;
    const char* section;
    const char* key;
    // nullopt means that the key must not be found, which differs from "", a key that is there
    // with an empty value.
    std::optional<std::string> expected;
};

// "[Main]" and "[ main ]" are the same name once case and blanks are ignored. The second one holds
// m_nX=7 and m_nW=1 as traps: a search that went on into it would find an m_nX for Main, where the
// table expects none.
const std::string kSample = "; settings\n"
                            "top=outside every section\n"
                            "[Main]\n"
                            "m_nW=384\n"
                            "  M_NH \t=288\n"
                            "m_sImgBase= /tmp/a b \n"
                            "; m_nX=1\n"
                            "m_nY\n"
                            "[Other]\n"
                            "m_nX=9\n"
                            "[ main ]\n"
                            "m_nX=7\n"
                            "m_nW=1\n";

TEST(IniFindValue, FindsKeysAsTheProfileReaderDoes) {
    const FindCase cases[] = {
        {"plain key", kSample, "Main", "m_nW", "384"},
        {"case and blanks around names", kSample, "mAIN", "m_nH", "288"},
        {"value taken as it stands", kSample, "Main", "m_sImgBase", " /tmp/a b "},
        {"comment is no key", kSample, "Main", "; m_nX", std::nullopt},
        {"line without = is no key", kSample, "Main", "m_nY", std::nullopt},
        {"key of a later section", kSample, "Other", "m_nX", "9"},
        {"duplicate section: only the first counts", kSample, "Main", "m_nX", std::nullopt},
        {"key before any section", kSample, "", "top", std::nullopt},
        {"missing section", kSample, "None", "m_nW", std::nullopt},
        {"empty text", "", "Main", "m_nW", std::nullopt},
        {"duplicate key: first wins", "[Main]\nk=1\nk=2\n", "Main", "k", "1"},
        {"CRLF line ends", "[Main]\r\nk=1\r\nj=\r\n", "Main", "k", "1"},
        {"empty value", "[Main]\r\nk=1\r\nj=\r\n", "Main", "j", ""},
        {"= in a value", "[Main]\nk=a=b\n", "Main", "k", "a=b"},
        {"last line without line end", "[Main]\nk=v", "Main", "k", "v"},
        {"lone CR stays in the value", "[Main]\nk=a\rb\n", "Main", "k", "a\rb"},
        {"[ without ] opens no section", "[Main]\n[broken\nk=1\n", "Main", "k", "1"},
        {"section found after garbage", "\xff\xfe\x01=\n[Main]\nk=1\n"s, "Main", "k", "1"},
    };
    for (const FindCase& c : cases) {
        // The result is a view and owns no characters, so the searched text has to outlive it;
        // here the table keeps the text until the test ends.
        const std::optional<std::string_view> found = IniFindValue(c.text, c.section, c.key);
        // This has to stop the test on a mismatch: below, both optionals are dereferenced after
        // looking at found alone.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
        if (found) {
            EXPECT_EQ(*found, *c.expected) << c.what;
        }
    }
    // NUL bytes are plain bytes of names and values.
    EXPECT_EQ(IniFindValue("[Ma\0in]\nk=1\0"
                           "2\n"s,
                           "Ma\0in"s, "k"),
              "1\0"
              "2"s);
    EXPECT_EQ(IniFindValue("[Ma\0in]\nk=1\n"s, "Ma\0in"s, "k"), "1");
    // A NUL inside a name is neither skipped nor taken as its end, so "Main" does not match the
    // section "Ma\0in".
    EXPECT_EQ(IniFindValue("[Ma\0in]\nk=1\n"s, "Main", "k"), std::nullopt);
}

// --- Changing a text ---

struct SetCase {
    const char* what;
    std::string text;
    const char* key;
    const char* value;
    // The whole text after the change, so a byte altered anywhere else fails the case as well. The
    // section is "Main" throughout and needs no field.
    std::string expected;
};

// A new line takes its line end from the text, and the platform's own where the text has none to
// copy; hence NativeLines for the empty text and for "[Main]\r", whose lone CR ends no line. A new
// key goes right after the section's last key: with "a=1", a blank line and "; next", k=v lands
// before the blank line.
TEST(IniSetValue, ChangesOneLineAndKeepsEveryOther) {
    const SetCase cases[] = {
        {"new text", "", "k", "v", NativeLines("[Main]\nk=v\n")},
        {"replace in place", "; c\n[Main]\nk=1\nj=2\n", "k", "v", "; c\n[Main]\nk=v\nj=2\n"},
        {"replace normalises only that line", "[Main]\n  K = 1 \nj=2\n", "k", "v",
         "[Main]\nk=v\nj=2\n"},
        {"replace keeps CRLF", "[Main]\r\nk=1\r\nj=2\r\n", "k", "", "[Main]\r\nk=\r\nj=2\r\n"},
        {"replace keeps each line's own end", "[Main]\nk=1\r\nj=2\n", "k", "v",
         "[Main]\nk=v\r\nj=2\n"},
        {"replace in a last line without end", "[Main]\nk=1", "k", "v", "[Main]\nk=v"},
        {"add after the section's last key", "[Main]\na=1\n\n; next\n[B]\nb=2\n", "k", "v",
         "[Main]\na=1\nk=v\n\n; next\n[B]\nb=2\n"},
        {"add to an empty section", "[Main]\n[B]\n", "k", "v", "[Main]\nk=v\n[B]\n"},
        {"add with CRLF", "[Main]\r\na=1\r\n", "k", "v", "[Main]\r\na=1\r\nk=v\r\n"},
        {"add after a last line without end", "[Main]\na=1", "k", "v", "[Main]\na=1\nk=v\n"},
        {"add after a last line ending in a lone CR", "[Main]\r", "k", "v",
         "[Main]\r" + NativeLines("\nk=v\n")},
        {"add to the first of duplicate sections", "[Main]\na=1\n[Main]\nk=2\n", "k", "v",
         "[Main]\na=1\nk=v\n[Main]\nk=2\n"},
        {"replace the first of duplicate keys", "[Main]\nk=1\nk=2\n", "k", "v",
         "[Main]\nk=v\nk=2\n"},
        {"new section at the end", "[B]\nb=2\n", "k", "v", "[B]\nb=2\n[Main]\nk=v\n"},
        {"new section after a last line without end", "[B]\nb=2", "k", "v",
         "[B]\nb=2\n[Main]\nk=v\n"},
        {"new section in a CRLF text", "[B]\r\nb=2\r\n", "k", "v",
         "[B]\r\nb=2\r\n[Main]\r\nk=v\r\n"},
        {"garbage kept byte for byte", "\xff\0\x01\n[Main]\n\0=\x80\n"s, "k", "v",
         "\xff\0\x01\n[Main]\n\0=\x80\nk=v\n"s},
    };
    for (const SetCase& c : cases) {
        EXPECT_EQ(IniSetValue(c.text, "Main", c.key, c.value), c.expected) << c.what;
    }
}

// Random texts built from the pieces that matter to the parser: after setting one key, that
// key reads back as written and every other key reads as before.
TEST(IniSetValue, KeepsEveryOtherKeyOfRandomTexts) {
    // Brackets, blanks and line ends come singly so that broken headers and stray CRs arise by
    // chance. The NUL needs the s suffix, since a plain "\0" would become an empty string.
    const std::vector<std::string> pieces = {"[Main]", "[main]", "[Other]", "[",   "]",   "k",  "K",
                                             "j",      "=",      "1",       "x",   " ",   "\t", ";",
                                             "\n",     "\r\n",   "\r",      "\0"s, "\xff"};
    const std::vector<std::string> sections = {"Main", "Other"};
    // "kk" is no piece itself but arises from two k pieces in a row, and "1" can stand before a
    // "=" as well as after it. Both check that names are compared whole.
    const std::vector<std::string> keys = {"k", "j", "kk", "1"};
    // The fixed seed gives the same texts on each run, as the standard prescribes this generator's
    // output, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
        }
        const std::string& section = sections[random() % sections.size()];
        const std::string& key = keys[random() % keys.size()];
        const std::string updated = IniSetValue(text, section, key, "new value");
        ASSERT_EQ(IniFindValue(updated, section, key), "new value") << "text: " << text;
        for (const std::string& s : sections) {
            for (const std::string& k : keys) {
                // Of the 2 x 4 pairs of section and key, the one just set is left out; the other
                // seven must read the same, including those found in neither text.
                if (s != section || k != key) {
                    ASSERT_EQ(IniFindValue(updated, s, k), IniFindValue(text, s, k))
                        << "text: " << text << " set " << section << "/" << key;
                }
            }
        }
        // Setting the same value again must change no byte; a second line for the key, or an extra
        // line end, would show here.
        ASSERT_EQ(IniSetValue(updated, section, key, "new value"), updated) << "text: " << text;
    }
}

// --- The file ---

TEST(IniReadString, GivesTheDefaultWithoutAFileSectionOrKey) {
    TempDir dir;
    WriteText(dir / "a.ini", "[Main]\nk=1\n");
    MakeFifo(dir / "fifo"); // opening it would block
    std::filesystem::create_directory(dir / "sub.ini");
    const struct {
        // Paths that give no readable file: a missing one, a directory, a pipe, an empty path and
        // one that runs through a file. The two a.ini cases with a wrong section or key show that
        // a readable file can end in the default too.
        std::string path;
        const char* section;
        const char* key;
    } cases[] = {
        {dir / "none.ini", "Main", "k"}, {dir / "a.ini", "Other", "k"},
        {dir / "a.ini", "Main", "j"},    {dir / "sub.ini", "Main", "k"},
        {dir / "fifo", "Main", "k"},     {"", "Main", "k"},
        {dir / "a.ini/x", "Main", "k"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IniReadString(c.path, c.section, c.key, "dflt"), "dflt") << c.path;
    }
    // The counter-check: the same file does give its value, so the defaults above do not come from
    // a reader that finds nothing at all.
    EXPECT_EQ(IniReadString(dir / "a.ini", "Main", "k", "dflt"), "1");
}

TEST(IniReadString, CutsValuesAsTheProfileReaderDoes) {
    TempDir dir;
    const std::string path = dir / "a.ini";
    const std::string v255(255, 'a');
    // "long" holds 258 characters and must lose its last three, while "exact" has 255 and stays
    // whole. The s suffix keeps the bytes after the NUL, so "cd" really is in the file.
    WriteText(path, "[Main]\nlong=" + v255 + "bcd\nexact=" + v255 + "\nnul=ab\0cd\n"s);
    EXPECT_EQ(IniReadString(path, "Main", "long", ""), v255);
    EXPECT_EQ(IniReadString(path, "Main", "exact", ""), v255);
    EXPECT_EQ(IniReadString(path, "Main", "nul", ""), "ab");
    // The limit of 255 characters applies to the default as well, not just to values from the
    // file.
    EXPECT_EQ(IniReadString(path, "Main", "none", std::string(300, 'd')), std::string(255, 'd'));
}

// IniWriteString refuses a value with a line break or NUL, so a reader that handed one out would
// give a setting that cannot be saved again. IniReadString therefore cuts at a CR too, where
// IniFindValue returns "a\rb" in full.
TEST(IniReadString, WhatIsReadCanBeWrittenBack) {
    TempDir dir;
    const std::string path = dir / "a.ini";
    // A carriage return that is not part of a line end: before a NUL, or inside the line.
    WriteText(path, "[Main]\r\nbase=C:\\buff:x\r\0tail\r\nmid=a\rb\r\n"s);
    for (const char* key : {"base", "mid"}) {
        const std::string value = IniReadString(path, "Main", key, "");
        std::string reason;
        EXPECT_TRUE(IniWriteString(path, "Main", key, value, &reason)) << key << ": " << reason;
        EXPECT_EQ(IniReadString(path, "Main", key, ""), value) << key;
    }
    // Cutting "C:\buff:x\r\0tail" at the NUL alone would leave a CR at the end; that has to go as
    // well.
    EXPECT_EQ(IniReadString(path, "Main", "base", ""), "C:\\buff:x");
    EXPECT_EQ(IniReadString(path, "Main", "mid", ""), "a");
}

TEST(IniFile, HandlesAHugeLineOfGarbage) {
    TempDir dir;
    const std::string path = dir / "a.ini";
    // 10 MB of every byte but the line break, NUL included.
    std::string garbage(10 << 20, '\0');
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        // Leaves out byte 10, the line feed: remainders 0 to 9 stay as they are and 10 to 254 move
        // up by one, so 9 gives 9, 10 gives 11 and 254 gives 255. CR and NUL do occur, and the
        // garbage stays one line.
        garbage[i] = static_cast<char>(i % 255 < 10 ? i % 255 : i % 255 + 1);
    }
    const std::string value(300, 'v');
    // The text ends without a line end, so adding a key to [B] must first finish "b=2" and then
    // write the new line, both with the CRLF used before. The garbage lies ahead of [B] and has to
    // be passed over and kept.
    const std::string original = "[Main]\r\nk=1\r\nbig=" + value + garbage + "\r\n[B]\r\nb=2";
    WriteText(path, original);
    EXPECT_EQ(IniReadString(path, "Main", "k", "d"), "1");
    EXPECT_EQ(IniReadString(path, "Main", "big", "d"), value.substr(0, 255));
    std::string reason;
    ASSERT_TRUE(IniWriteString(path, "B", "k", "v", &reason)) << reason;
    EXPECT_EQ(ReadWholeFile(path), original + "\r\nk=v\r\n");
}

TEST(IniWriteString, CreatesTheFileAndAddsKeysInOrder) {
    TempDir dir;
    const std::string path = dir / "config.txt";
    std::string reason;
    for (const char* key : {"b", "a", "c"}) {
        ASSERT_TRUE(IniWriteString(path, "Main", key, key, &reason)) << reason;
    }
    // Emptying a key changes its line in place: "a=" stays between b and c, and reading it gives
    // "" and not the default.
    ASSERT_TRUE(IniWriteString(path, "Main", "a", "", &reason)) << reason;
    EXPECT_EQ(ReadWholeFile(path), NativeLines("[Main]\nb=b\na=\nc=c\n"));
    EXPECT_EQ(IniReadString(path, "Main", "a", "dflt"), "");
    // Nothing else may stay in the folder, such as a temporary file from one of the four writes.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"config.txt"});
}

TEST(IniWriteString, LeavesAnUnchangedFileAlone) {
#ifdef _WIN32
    GTEST_SKIP() << "the C runtime on Windows counts no links (the engine is the same everywhere)";
#endif
    TempDir dir;
    const std::string path = dir / "config.txt";
    WriteText(path, "[Main]\nk=v\n");
    // The second name must be made after the file is written and before the first IniWriteString
    // call, so that the count is 2 at the start.
    MarkAsOld(path);
    ASSERT_TRUE(IniWriteString(path, "Main", "k", "v"));
    EXPECT_TRUE(StillOld(path));
    // A different value must put a new file under the name, which takes this path away from the
    // old one. Without this step, a writer that changed files in place would pass as well.
    ASSERT_TRUE(IniWriteString(path, "Main", "k", "w"));
    EXPECT_FALSE(StillOld(path));
    EXPECT_EQ(ReadWholeFile(path), "[Main]\nk=w\n");
}

TEST(IniWriteString, FailureLeavesTheOldFileAndGivesTheReason) {
    TempDir dir;
    const std::string old = "[Main]\nk=1\n";
    WriteText(dir / "config.txt", old);
    std::filesystem::create_directory(dir / "dir.ini");
    const bool haveFifo = MakeFifo(dir / "fifo");
    const struct {
        std::string path;
        std::string key;
        std::string value;
        // The start of the expected reason; the test lets more text follow it.
        const char* reason;
    } cases[] = {
        {dir / "missing/config.txt", "k", "v", "No such file or directory"},
        {dir / "config.txt/x.ini", "k", "v", kNotADirectory},
        {dir / "dir.ini", "k", "v", "Is a directory"},
        // An existing file that cannot be read is not replaced by one holding only the key.
        {dir / "fifo", "k", "v", "not a regular file"},
        {dir / "config.txt", "k", "two\nlines", "the value holds a line break or NUL"},
        {dir / "config.txt", "k", "a\rb", "the value holds a line break or NUL"},
        {dir / "config.txt", "k", "a\0b"s, "the value holds a line break or NUL"},
        {dir / "config.txt", "k=x", "v", "the key name cannot be stored"},
        {dir / "config.txt", "[k]", "v", "the key name cannot be stored"},
        {dir / "config.txt", ";k", "v", "the key name cannot be stored"},
        {dir / "config.txt", " ", "v", "the key name cannot be stored"},
        {dir / "config.txt", "k\n", "v", "the key name cannot be stored"},
    };
    for (const auto& c : cases) {
        if (c.path == dir / "fifo" && !haveFifo) {
            continue;
        }
        std::string reason;
        EXPECT_FALSE(IniWriteString(c.path, "Main", c.key, c.value, &reason)) << c.path;
        // rfind with position 0 looks at the very start of the string, so this tests a prefix
        // without searching the rest.
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << c.path << ": " << reason;
    }
    std::string reason;
    // A "]" or a line break in a section name would break the "[name]" header line, so both are
    // refused.
    EXPECT_FALSE(IniWriteString(dir / "config.txt", "a]b", "k", "v", &reason));
    EXPECT_FALSE(IniWriteString(dir / "config.txt", "a\nb", "k", "v", &reason));
    // Checked once after all refused writes, since none of them may have touched the file.
    EXPECT_EQ(ReadWholeFile(dir / "config.txt"), old);
    std::vector<std::string> expected{"config.txt", "dir.ini"};
    if (haveFifo) {
        expected.push_back("fifo");
    }
    EXPECT_EQ(dir.Entries(), expected);
}

TEST(IniWriteString, FullDiskLeavesTheOldFileWhole) {
    LC_NEEDS_FILE_SIZE_LIMIT();
    TempDir dir;
    const std::string path = dir / "config.txt";
    const std::string old = "[Main]\nk=1\n";
    WriteText(path, old);
    std::string reason;
    {
        // The old text has 11 bytes, so the limit is 15, while the new text would need 110. The
        // write fails part-way, as on a full disk, and the block ends the limit's life before the
        // checks below.
        FileSizeLimit limit(old.size() + 4);
        EXPECT_FALSE(IniWriteString(path, "Main", "k", std::string(100, 'x'), &reason));
    }
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(ReadWholeFile(path), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"config.txt"});
}

} // namespace
