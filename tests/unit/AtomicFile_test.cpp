#include "platform/AtomicFile.h"

#include "FileSizeLimit.h"
#include "TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(AtomicFile, ReplacesAnOldFileWholeAndLeavesNothingElse) {
    TempDir dir;
    const std::string path = dir / "out.bmp";
    WriteText(path, std::string(5000, 'o')); // longer than the new content
    const std::string content = "new content";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, content.data(), content.size(), false, &error)) << error;
    EXPECT_EQ(ReadWholeFile(path), content);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(AtomicFile, DurableWriteInRelativePathWorks) {
    TempDir dir;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    std::string error;
    const bool ok = WriteFileAtomically("config.txt", "a=1\n", 4, true, &error);
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ReadWholeFile(dir / "config.txt"), "a=1\n");
}

TEST(AtomicFile, NewFileGetsPlainCreatePermissions) {
    TempDir dir;
    const mode_t old = ::umask(022);
    const bool ok = WriteFileAtomically(dir / "a", "x", 1, false, nullptr);
    ::umask(old);
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(AtomicFile, MissingDirectoryGivesTheReason) {
    TempDir dir;
    const std::string path = dir / "missing/out.jpg";
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, "x", 1, false, &error));
    EXPECT_EQ(error, "cannot create " + path + ": No such file or directory");
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(AtomicFile, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir / "out.bmp";
    WriteText(path, "old");
    const std::vector<char> big(64 * 1024, 'n');
    std::string error;
    {
        FileSizeLimit limit(1000);
        EXPECT_FALSE(WriteFileAtomically(path, big.data(), big.size(), false, &error));
    }
    EXPECT_EQ(error, "cannot write " + path + ": File too large");
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(AtomicFile, FailedRenameLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir / "taken";
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0); // a directory cannot be replaced by a file
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, "x", 1, false, &error));
    EXPECT_EQ(error, "cannot save " + path + ": Is a directory");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken"});
}

TEST(AtomicFile, AbandonedFileLeavesOldFileAndNoTemporary) {
    TempDir dir;
    const std::string path = dir / "out.bmp";
    WriteText(path, "old");
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("partial", 7));
        EXPECT_EQ(dir.Entries().size(), 2u);
    }
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(AtomicFile, StepsAfterAFailureKeepFailing) {
    TempDir dir;
    AtomicFile file(dir / "none/x");
    EXPECT_FALSE(file.Open());
    EXPECT_FALSE(file.Write("x", 1));
    EXPECT_FALSE(file.Commit(false));
    EXPECT_EQ(file.Reason(), "No such file or directory");
    AtomicFile unopened(dir / "y");
    EXPECT_FALSE(unopened.Write("x", 1));
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(AtomicFile, LongNameStillWorks) {
    TempDir dir;
    const std::string path = dir / std::string(250, 'n');
    std::string error;
    EXPECT_TRUE(WriteFileAtomically(path, "x", 1, false, &error)) << error;
    EXPECT_EQ(ReadWholeFile(path), "x");
}

} // namespace
