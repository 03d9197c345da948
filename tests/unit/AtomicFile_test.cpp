/*
 * Checks that a write either replaces a file whole or leaves the folder as it was, both through
 * WriteFileAtomically and through AtomicFile's own steps Open, Write and Commit. The cases work in
 * a TempDir, where a temporary left behind shows up as an extra name. Failures are provoked for
 * real: a missing folder, a size limit, a directory in the target's place.
 */
#include "base/AtomicFile.h"

#include "FileSizeLimit.h"
#include "TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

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
    ASSERT_TRUE(WriteFileAtomically(path, content.data(), content.size(), false, error)) << error;
    EXPECT_EQ(ReadWholeFile(path), content);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(AtomicFile, DurableWriteInRelativePathWorks) {
    TempDir dir;
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    std::string error;
    const bool ok = WriteFileAtomically("config.txt", "a=1\n", 4, true, error);
    // The working directory belongs to the whole process, and a failed ASSERT returns at once, so
    // it is restored before the result is checked.
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ReadWholeFile(dir / "config.txt"), "a=1\n");
}

#ifdef _WIN32
TEST(AtomicFile, WindowsSeparatorsKeepTheTemporaryFileBesideTheTarget) {
    TempDir dir;
    const std::string path = dir.Path() + "\\sub\\out.bmp";
    std::filesystem::create_directory(dir / "sub");
    AtomicFile file(path);
    ASSERT_TRUE(file.Open()) << file.Error();
    // Between Open and Commit the temporary is the only file in sub. Splitting the path at forward
    // slashes alone would not lead to the name expected below.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "sub")) {
        names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(".out.bmp.", 0), 0u) << names[0];
    ASSERT_TRUE(file.Commit(true)) << file.Error();
    EXPECT_EQ(ReadWholeFile(path), "");
}
#else
TEST(AtomicFile, NewFileGetsPlainCreatePermissions) {
    TempDir dir;
    // With this mask a plain create gives 0666 & ~022 = 0644, whereas a file from mkstemp has
    // 0600.
    const mode_t old = ::umask(022);
    std::string error;
    const bool ok = WriteFileAtomically(dir / "a", "x", 1, false, error);
    ::umask(old);
    ASSERT_TRUE(ok) << error;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}
#endif

TEST(AtomicFile, MissingDirectoryGivesTheReason) {
    TempDir dir;
    const std::string path = dir / "missing/out.jpg";
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, "x", 1, false, error));
    EXPECT_EQ(error, "cannot create " + path + ": No such file or directory");
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(AtomicFile, FailedWriteKeepsOldFileAndLeavesNoTemporary) {
    LC_NEEDS_FILE_SIZE_LIMIT();
    TempDir dir;
    const std::string path = dir / "out.bmp";
    WriteText(path, "old");
    const std::vector<char> big(64 * 1024, 'n');
    std::string error;
    {
        // 65536 bytes against a limit of 1000: the temporary can be created but not filled, so the
        // error says write, not create.
        FileSizeLimit limit(1000);
        EXPECT_FALSE(WriteFileAtomically(path, big.data(), big.size(), false, error));
    }
    EXPECT_EQ(error, "cannot write " + path + ": File too large");
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.bmp"});
}

TEST(AtomicFile, FailedRenameLeavesNoTemporary) {
    TempDir dir;
    const std::string path = dir / "taken";
    ASSERT_TRUE(
        std::filesystem::create_directory(path)); // a directory cannot be replaced by a file
    std::string error;
    // Only the last step, the rename onto the directory, fails here; by then the temporary exists
    // and has to be removed again.
    EXPECT_FALSE(WriteFileAtomically(path, "x", 1, false, error));
#ifdef _WIN32
    EXPECT_EQ(error, "cannot save " + path + ": Access denied");
#else
    EXPECT_EQ(error, "cannot save " + path + ": Is a directory");
#endif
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
        // The old file and the open temporary. No Commit follows, so the destructor at the end of
        // the block must remove the temporary.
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
    // The reason is still that of the failed Open; the later steps do not replace it.
    EXPECT_EQ(file.Reason(), "No such file or directory");
    AtomicFile unopened(dir / "y");
    EXPECT_FALSE(unopened.Write("x", 1));
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(AtomicFile, LongNameStillWorks) {
    TempDir dir;
    // Common file systems allow 255 bytes in a name. A dot, these 250 characters and another dot
    // already make 252, so a temporary named after the target has hardly any room for a suffix.
    const std::string path = dir / std::string(250, 'n');
    std::string error;
    EXPECT_TRUE(WriteFileAtomically(path, "x", 1, false, error)) << error;
    EXPECT_EQ(ReadWholeFile(path), "x");
}

} // namespace
