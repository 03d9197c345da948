// A real run over the sample target that ends in a PDF: pages in order, the JPEG frames in it
// byte for byte, an outline entry for each run of titles, then the caption back to the title.
// A run through a real paged viewer over pages of text that ends in a searchable PDF.
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "CommandOutput.h"
#include "RunFixture.h"
#include "document/DocumentJob.h"
#include "document/Ocr.h"

namespace e2e {
namespace {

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

    const std::string info = CommandOutput("pdfinfo '" + pdf + "'");
    EXPECT_NE(info.find("Pages:           4\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           Intro\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Layercopier "), std::string::npos) << info;
    EXPECT_NE(info.find(" 240 x 180 pts"), std::string::npos) << info; // 320 x 240 at 96 dpi
    const std::vector<std::pair<std::string, std::size_t>> outline = {{"Intro", 0}, {"Body", 2}};
    EXPECT_EQ(OutlineOfFile(pdf), outline);

    const std::string images = session.Folder() / "images";
    ASSERT_EQ(CommandOutput("pdfimages -j '" + pdf + "' '" + images + "' && echo ok"), "ok\n");
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(ReadWholeFile(images + "-00" + std::to_string(n - 1) + ".jpg"),
                  ReadWholeFile(FrameNames(settings.imgBase, n, n, ".jpg")[0]))
            << "page " << n;
    }
}

// mupdf shows three pages of text: pictures only, so that the viewer has no text of its own.
// The run steps through them with the default keys and ends in a searchable PDF whose text
// layer gives each page's words back where the page shows them.
TEST_F(DocumentRunTest, ASearchableRunThroughAViewerGivesEachPagesWords) {
    if (!PdfAvailable() || !OcrAvailable()) {
        GTEST_SKIP() << "this build makes no searchable PDF";
    }
    const std::string pages = session.Folder() / "pages";
    std::filesystem::create_directory(pages);
    DocumentRequest book;
    for (int page = 1; page <= 3; ++page) {
        const std::string file = pages + "/p" + std::to_string(page) + ".png";
        ASSERT_EQ(
            CommandOutput("convert -size 640x400 xc:white -font DejaVu-Sans -fill black "
                          "-pointsize 30 -annotate +40+70 'Chapter " +
                          std::to_string(page) +
                          ": the scene' -pointsize 24 -annotate +40+150 'Lights and shadows' '" +
                          file + "' && echo ok"),
            "ok\n");
        book.pages.push_back({file, "page"});
    }
    book.path = pages + "/book.pdf";
    book.producer = "test";
    std::atomic<std::size_t> done{0};
    std::atomic<bool> recognising{false};
    const std::atomic<bool> cancel{false};
    std::string error;
    ASSERT_TRUE(MakeDocument(book, done, recognising, cancel, error)) << error;

    ChildProcess viewer({"mupdf", book.path}, {session.Server().DisplayEnv()}, -1,
                        session.Folder() / "mupdf.log");
    XWindow window = 0;
    ASSERT_TRUE(session.WaitFor(
        [&] {
            window = session.User().FindWindowTitledFrom("book.pdf - 1/3");
            return window != 0 && session.User().Viewable(window);
        },
        20s))
        << ReadWholeFile(session.Folder() / "mupdf.log");
    const auto client = session.User().GeometryOf(window);
    const auto frame = session.User().FrameGeometryOf(window);
    ASSERT_TRUE(client && frame);
    ASSERT_GE(client->w, kTargetW); // StartRun clicks where the sample target's middle would be
    ASSERT_GE(client->h, kTargetH);
    targetClient = *client;
    targetFrame = *frame;

    AppSettings settings = GrabClientArea(AppSettings{}, 0, 0, client->w, client->h);
    settings.imgType = 3; // PNG
    settings.pause = 700;
    settings.imgBase = MakeFramesDir() + "/chapter";
    settings.laterLines = "m_nDocument=2\n";
    ASSERT_NO_FATAL_FAILURE(Launch(settings));
    StartRun();
    ASSERT_TRUE(WaitRunEnd(30s)) << session.Caption();
    const std::string pdf = settings.imgBase + ".pdf";
    ASSERT_TRUE(WaitForFile(pdf, 120s)) << session.Caption();
    viewer.Stop();

    std::vector<std::string> files = FrameNames("chapter", 1, 3, ".png");
    files.insert(files.begin(), "chapter.pdf");
    EXPECT_EQ(EntriesOf(session.Folder() / "frames"), files);
    for (int page = 1; page <= 3; ++page) {
        const std::string n = std::to_string(page);
        const std::string text =
            CommandOutput("pdftotext -f " + n + " -l " + n + " '" + pdf + "' -");
        EXPECT_NE(text.find("Chapter " + n + ": the scene"), std::string::npos)
            << "page " << n << ": " << text;
        EXPECT_NE(text.find("Lights and shadows"), std::string::npos)
            << "page " << n << ": " << text;
    }
}

} // namespace
} // namespace e2e
