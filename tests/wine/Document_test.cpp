// A run of layercopier.exe under Wine over a target whose titles are not ASCII: the PDF's title
// and outline and the run log hold them in UTF-8, every character as the target shows it.
#include "CommandOutput.h"
#include "WineRun.h"

namespace wine_e2e {
namespace {

TEST_F(WineRunTest, TitlesBeyondAsciiReachThePdfAndTheLogWhole) {
    const std::vector<std::string> titles = {"Übersicht", "Einführung", "Schluß"};
    ASSERT_NO_FATAL_FAILURE(
        StartTarget({"--titles", titles[0] + "," + titles[1] + "," + titles[2]}));
    ASSERT_NO_FATAL_FAILURE(RunToItsEnd("m_nDocument=1\nm_bRunLog=1\n"));
    const std::string pdf = FramesDir() + "/layer.pdf";
    ASSERT_TRUE(session.WaitFor([&] { return std::filesystem::exists(pdf); }, kSlowWine));

    const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Title:           Übersicht\n"), std::string::npos) << info;
    const std::string outline = CommandOutput("qpdf --json --json-key=outlines '" + pdf + "'");
    const std::string log = ReadWholeFile(FramesDir() + "/layer.log");
    for (const std::string& title : titles) {
        EXPECT_NE(outline.find("\"title\": \"" + title + "\""), std::string::npos) << outline;
        EXPECT_NE(log.find("\t" + title + "\r\n"), std::string::npos) << log;
    }
    EXPECT_NE(log.find("target: " + titles[0] + "\r\n"), std::string::npos) << log;
}

} // namespace
} // namespace wine_e2e
