// The run log of layercopier.exe under Wine: a run over the Win32 sample target that wraps
// around, with the log on, leaves <base>.log beside its frames saying what it saved and why it
// ended.
#include <sstream>

#include "WineRun.h"

namespace wine_e2e {
namespace {

TEST_F(WineRunTest, TheRunLogTellsEachFrameAndTheWrapThatEndedTheRun) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", "3", "--wrap"}));
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd("m_bRunLog=1\n"));
    EXPECT_EQ(session.Caption(), AppSession::kTitle);
    EXPECT_EQ(KeysReceived(), HomeThenPageDowns(4));

    const std::string path = FramesDir() + "/layer.log";
    std::vector<std::string> lines;
    std::istringstream text(ReadWholeFile(path));
    for (std::string line; std::getline(text, line);) {
        ASSERT_FALSE(line.empty() || line.back() != '\r') << "not a CRLF line: " << line;
        line.pop_back();
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 9u) << ReadWholeFile(path);
    EXPECT_EQ(lines[0], std::string(AppSession::kTitle) + " run log");
    for (int n = 1; n <= 3; ++n) {
        const std::string& line = lines[static_cast<std::size_t>(4 + n)];
        EXPECT_EQ(line.rfind("frame " + std::to_string(n) + "\t", 0), 0u) << line;
        EXPECT_NE(line.find(e2e::FrameNames("layer", n, n, ".bmp")[0] + "\tLayer " +
                            std::to_string(n) + " of 3"),
                  std::string::npos)
            << line;
    }
    EXPECT_EQ(lines.back(), "end: wrapped to frame 1");
}

} // namespace
} // namespace wine_e2e
