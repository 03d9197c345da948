// A real run over the sample target that ends in a PDF: pages in order, the JPEG frames in it
// byte for byte, an outline entry for each run of titles, then the caption back to the title.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "RunFixture.h"

namespace e2e {
namespace {

std::string Output(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            out.append(buffer, got);
        }
        ::pclose(pipe);
    }
    return out;
}

// (title, first page) of each top-level outline entry, read with qpdf's outline reader.
std::vector<std::pair<std::string, std::size_t>> OutlineOfFile(const std::string& path) {
    QPDF pdf;
    pdf.processFile(path.c_str());
    QPDFOutlineDocumentHelper outlines(pdf);
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    std::vector<std::pair<std::string, std::size_t>> entries;
    for (QPDFOutlineObjectHelper& item : outlines.getTopLevelOutlines()) {
        std::size_t page = pages.size();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (pages[i].getObjectHandle().getObjGen() == item.getDestPage().getObjGen()) {
                page = i;
            }
        }
        entries.emplace_back(item.getTitle(), page);
    }
    return entries;
}

class DocumentRunTest : public RunTest {};

TEST_F(DocumentRunTest, ARunEndsInOnePdfOfItsFramesWithTheirTitlesAsTheOutline) {
    ASSERT_NO_FATAL_FAILURE(StartTarget({"--titles", "Intro,Intro,Body,Body"}));
    AppSettings settings = GrabClientArea(AppSettings{});
    settings.imgType = 2;
    settings.pause = 200;
    settings.imgBase = MakeFramesDir() + "/layer";
    // The picture rule: the repeated titles are layers of their own.
    settings.laterLines = "m_nStopRule=1\nm_nDocument=1\n";
    ASSERT_NO_FATAL_FAILURE(Launch(settings));

    StartRun();
    ASSERT_TRUE(WaitRunEnd());
    const std::string pdf = settings.imgBase + ".pdf";
    ASSERT_TRUE(WaitForFile(pdf));
    EXPECT_TRUE(session.WaitFor([&] { return session.Caption() == AppSession::kTitle; }, 10s))
        << session.Caption();

    const std::string info = Output("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           4\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Intro\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Layercopier "), std::string::npos) << info;
    EXPECT_NE(info.find(" 240 x 180 pts"), std::string::npos) << info; // 320 x 240 at 96 dpi
    const std::vector<std::pair<std::string, std::size_t>> outline = {{"Intro", 0}, {"Body", 2}};
    EXPECT_EQ(OutlineOfFile(pdf), outline);

    const std::string images = session.Folder() / "images";
    ASSERT_EQ(Output("pdfimages -j '" + pdf + "' '" + images + "' && echo ok"), "ok\n");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(ReadWholeFile(images + "-00" + std::to_string(n - 1) + ".jpg"),
                  ReadWholeFile(FrameNames(settings.imgBase, n, n, ".jpg")[0]))
            << "page " << n;
    }
}

} // namespace
} // namespace e2e
