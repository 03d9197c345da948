#include "platform/AtomicFile.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class TempDir {
  public:
    TempDir() {
        char name[] = "/tmp/lc-atomic-XXXXXX";
        if (::mkdtemp(name) != nullptr) {
            m_path = name;
        }
    }
    ~TempDir() {
        if (!m_path.empty()) {
            std::string cmd = "rm -rf '" + m_path + "'";
            (void)std::system(cmd.c_str());
        }
    }
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(m_path.c_str())) {
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") {
                    names.push_back(name);
                }
            }
            ::closedir(dir);
        }
        return names;
    }

  private:
    std::string m_path;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Limits the size of files this process may write, so a write fails part-way with EFBIG.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

  private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(AtomicFile, ReplacesAnOldFileWholeAndLeavesNothingElse) {
    TempDir dir;
    const std::string path = dir / "out.bmp";
    WriteText(path, std::string(5000, 'o')); // longer than the new content
    const std::string content = "new content";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, content.data(), content.size(), false, &error)) << error;
    EXPECT_EQ(ReadAll(path), content);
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
    EXPECT_EQ(ReadAll(dir / "config.txt"), "a=1\n");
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
    EXPECT_EQ(ReadAll(path), "old");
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
    EXPECT_EQ(ReadAll(path), "old");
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
    EXPECT_EQ(ReadAll(path), "x");
}

} // namespace
