// The run's document, read back by tools that share no code with the writer: qpdf's checker,
// poppler's pdfinfo, pdfimages and pdftotext.
#include "document/PdfDocument.h"

#include <gtest/gtest.h>

#ifdef LC_HAS_QPDF

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "BgrxFrame.h"
#include "TempDir.h"
#include "imaging/JpegFile.h"

namespace {

// Reads the outline back with qpdf's own outline reader: titles and the pages they open.
std::vector<OutlineEntry> ReadOutline(const std::string& path) {
    QPDF pdf;
    pdf.processFile(path.c_str());
    QPDFOutlineDocumentHelper outlines(pdf);
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    std::vector<OutlineEntry> entries;
    for (QPDFOutlineObjectHelper& item : outlines.getTopLevelOutlines()) {
        const QPDFObjectHandle target = item.getDestPage();
        // Starts one past the last page, so an entry whose target is no page of the document gets
        // an impossible index instead of passing for page 0.
        std::size_t page = pages.size();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // Two handles mean the same page when their object and generation numbers agree.
            if (pages[i].getObjectHandle().getObjGen() == target.getObjGen()) {
                page = i;
            }
        }
        entries.push_back({item.getTitle(), page});
    }
    return entries;
}

// On every system the build writes PDF on (Windows too): qpdf's reader finds the pages at
// 96 dpi, a JPEG frame's bytes as the image's data, and the outline.
TEST(PdfDocumentRead, PagesImagesAndOutlineAsQpdfReadsThem) {
    std::vector<std::uint8_t> pixels(40 * 30 * 4, 0x5A);
    const ScreenBitmap frame = BgrxFrame(40, 30, pixels.data());
    TempDir dir;
    PdfContent content;
    std::string error;
    // The repeated title is deliberate: neighbouring pages with one title must share an outline
    // entry. The files are numbered by the pages added so far, giving f0.jpg to f2.jpg.
    for (const char* title : {"One", "One", "Two"}) {
        const std::string path = dir / ("f" + std::to_string(content.pages.size()) + ".jpg");
        ASSERT_TRUE(WriteJpegFile(path.c_str(), frame, 90, error)) << error;
        content.pages.push_back({path, title});
    }
    const std::string pdfPath = dir / "run.pdf";
    ASSERT_TRUE(WritePdf(content, pdfPath, nullptr, error)) << error;

    QPDF pdf;
    pdf.processFile(pdfPath.c_str());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A PDF point is 1/72 inch, so at 96 dpi a pixel is 0.75 points: 40 x 30 pixels make 30 x
        // 22.5.
        EXPECT_EQ(pages[i].getObjectHandle().getKey("/MediaBox").unparse(), "[ 0 0 30 22.5 ]");
        const auto images = pages[i].getImages();
        ASSERT_EQ(images.size(), 1u);
        QPDFObjectHandle image = images.begin()->second;
        EXPECT_EQ(image.getDict().getKey("/Filter").unparse(), "/DCTDecode");
        // Raw data is the stream before its filter is undone, so it must equal the JPEG file byte
        // for byte. A picture decoded and compressed again would fail here even if it looked the
        // same.
        const auto data = image.getRawStreamData();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
                  ReadWholeFile(content.pages[i].file));
    }
    // The second page continues "One" and adds no entry, so "Two" opens the page with index 2.
    const std::vector<OutlineEntry> outline = {{"One", 0}, {"Two", 2}};
    EXPECT_EQ(ReadOutline(pdfPath), outline);
}

} // namespace

#endif // LC_HAS_QPDF

#ifndef _WIN32

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <sys/wait.h>

#include "FileSizeLimit.h"
#include "FramePixels.h"
#include "PngDecode.h"
#include "TempDir.h"
#include "app/CaptureApp.h"
#include "document/DocumentJob.h"
#include "document/FrameImage.h"
#include "document/Ocr.h"
#include "imaging/FrameFile.h"
#include "imaging/JpegFile.h"

namespace {

struct CommandResult {
    // Stays -1 when there is no exit code to give: the pipe could not be opened, or the command
    // did not end by exiting.
    int status = -1;
    std::string output;
};

// Runs a command through the shell and gathers its standard output and error in one string, so a
// failed check can print what the tool said. The call returns after the command has ended.
CommandResult Shell(const std::string& command) {
    CommandResult result;
    struct Closer {
        int* status;
        void operator()(std::FILE* f) const { *status = ::pclose(f); }
    };
    // Declared outside the block below because pclose, which yields the status, runs when the pipe
    // is destroyed at that block's end. Reading it any earlier would give the -1 set here.
    int status = -1;
    {
        std::unique_ptr<std::FILE, Closer> pipe(::popen((command + " 2>&1").c_str(), "r"),
                                                Closer{&status});
        if (!pipe) {
            return result;
        }
        char buffer[4096];
        std::size_t got = 0;
        // Reads until the command closes its output. Closing the pipe sooner could kill a command
        // that is still writing, and its status would then say nothing about the document.
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
            result.output.append(buffer, got);
        }
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Single quotes keep the shell from splitting or expanding the path. The path itself must hold no
// single quote, which would end the quoting early.
std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

// A frame in one of the display's layouts, with pixels that differ from their neighbours.
struct TestFrame {
    ScreenBitmap bitmap;
    std::vector<std::uint8_t> memory;

    TestFrame(int width, int height, int bits, int seed) {
        bitmap.width = width;
        bitmap.height = height;
        bitmap.bitsPerPixel = bits;
        // Rows are padded to a multiple of four bytes: 37 pixels at 8 bits take 37 bytes and are
        // stored in 40.
        bitmap.stride = DwordAlignedStride(width, bits);
        memory.resize(static_cast<std::size_t>(bitmap.stride) * height);
        for (std::size_t i = 0; i < memory.size(); ++i) {
            // Bytes next to each other in a row differ by 7 modulo 251, and the row's number
            // shifts the pattern further. With seed 1 the first row begins 1, 8, 15. Different
            // seeds keep two frames of one test apart, so swapped pages would show.
            memory[i] = static_cast<std::uint8_t>((i * 7 + (i / bitmap.stride) * 13 + seed) % 251);
        }
        // The bitmap points into this object's own memory, so the frame must outlive each use of
        // the bitmap, and a copied frame would still point at the first one's bytes.
        bitmap.pixels = memory.data();
        if (bits == 16) { // 5-5-5: what a BI_RGB BMP holds, so the BMP is exact too
            bitmap.redMask = 0x7C00;
            bitmap.greenMask = 0x03E0;
            bitmap.blueMask = 0x001F;
        }
        // Frames of 8 bits or fewer hold colour indices, so the table needs an entry for every
        // value a pixel can take: 16 at 4 bits, 256 at 8.
        if (bits <= 8) {
            for (int i = 0; i < (1 << bits); ++i) {
                bitmap.colours.push_back({static_cast<std::uint8_t>(i * 3),
                                          static_cast<std::uint8_t>(255 - i),
                                          static_cast<std::uint8_t>(i * 29 + seed), 0});
            }
        }
    }
};

class PdfDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test's body from running, so the tests below need no check of
        // their own for PDF support.
        if (!PdfAvailable()) {
            GTEST_SKIP() << "this build writes no PDF";
        }
    }

    // Saves the frame as a run would, in the image type given.
    std::string Save(const TestFrame& frame, std::int32_t type, const std::string& name) {
        const std::string path = dir / name;
        std::string error;
        // A failed save is recorded without stopping the caller, which still gets the path. The
        // image type comes from the argument, not from the file's name, and some callers give
        // names with no extension.
        EXPECT_EQ(SaveFrame(path.c_str(), frame.bitmap, type, 90, kDefaultPngLevel, error), 1)
            << error;
        return path;
    }

    // GoogleTest builds a new fixture for each test, so the folder listings compared below hold
    // nothing from another test.
    TempDir dir;
};

TEST_F(PdfDocumentTest, EveryFrameKindGoesInWithoutLossAtNinetySixDpi) {
    const struct {
        const char* name;
        std::int32_t type;
        int bits;
    } cases[] = {
        {"jpeg", IMAGE_TYPE_JPG, 32}, {"png24", IMAGE_TYPE_PNG, 32}, {"png16", IMAGE_TYPE_PNG, 16},
        {"png8", IMAGE_TYPE_PNG, 8},  {"bmp24", IMAGE_TYPE_BMP, 32}, {"bmp16", IMAGE_TYPE_BMP, 16},
        {"bmp8", IMAGE_TYPE_BMP, 8},  {"png4", IMAGE_TYPE_PNG, 4},
    };
    // Covers the three types in the table above; any further type would be taken for a BMP, so a
    // new one needs its own branch.
    const auto kindOf = [](std::int32_t type) {
        return type == IMAGE_TYPE_JPG ? FrameKind::Jpeg
                                      : (type == IMAGE_TYPE_PNG ? FrameKind::Png : FrameKind::Bmp);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Odd sizes: rows that end inside a byte and need padding in the files.
        const TestFrame frames[] = {TestFrame(37, 23, c.bits, 1), TestFrame(40, 30, c.bits, 2)};
        PdfContent content;
        content.producer = "test";
        // The first page states its image as a run does; the second leaves it to the file.
        content.pages.push_back(
            {Save(frames[0], c.type, std::string(c.name) + "0"), "T", kindOf(c.type), 37, 23});
        // Neither a kind nor a size is given and the name has no extension, so the writer has to
        // learn both from the file's bytes.
        content.pages.push_back({Save(frames[1], c.type, std::string(c.name) + "1"), "T"});
        const std::string pdf = dir / (std::string(c.name) + ".pdf");
        std::string error;
        ASSERT_TRUE(WritePdf(content, pdf, nullptr, error)) << error;

        const CommandResult check = Shell("qpdf --check " + Quoted(pdf));
        // qpdf exits with a status other than 0 for warnings as well as for errors, so a document
        // it merely grumbles about fails too.
        EXPECT_EQ(check.status, 0) << check.output;
        const CommandResult info = Shell("pdfinfo -f 1 -l 2 " + Quoted(pdf));
        // 37 x 23 pixels times 0.75. The leading space stops a longer number that ends in the same
        // digits from matching.
        EXPECT_NE(info.output.find(" 27.75 x 17.25 pts"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find(" 30 x 22.5 pts"), std::string::npos) << info.output;

        const std::string prefix = dir / (std::string("out-") + c.name);
        // JPEG loses detail when the frame is saved, so its pixels cannot be held against the
        // original. What must survive is the file itself: pdfimages -j writes the JPEG data out as
        // stored, and those bytes are compared.
        if (c.type == IMAGE_TYPE_JPG) {
            ASSERT_EQ(Shell("pdfimages -j " + Quoted(pdf) + " " + Quoted(prefix)).status, 0);
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(ReadWholeFile(prefix + "-00" + std::to_string(i) + ".jpg"),
                          ReadWholeFile(content.pages[i].file));
            }
            continue;
        }
        ASSERT_EQ(Shell("pdfimages -png " + Quoted(pdf) + " " + Quoted(prefix)).status, 0);
        for (int i = 0; i < 2; ++i) {
            // pdfimages numbers its files from 000 in page order, so file i belongs to frame i.
            const DecodedPng got =
                DecodePng(ReadWholeFile(prefix + "-00" + std::to_string(i) + ".png"));
            ASSERT_TRUE(got.ok) << got.error;
            std::string first;
            EXPECT_EQ(DifferentPixels(frames[i].bitmap, got, &first), 0) << first;
        }
    }
}

TEST_F(PdfDocumentTest, OutlineHasOneEntryForEachRunOfTitlesAndTheInfoNamesTheFirst) {
    const TestFrame frame(8, 8, 32, 0);
    PdfContent content;
    content.producer = "Layercopier 9.9";
    // The letter outside ASCII shows that titles keep their characters in both the outline and the
    // document's information.
    const char* titles[] = {
        "Layer \xC3\xA4 1", "Layer \xC3\xA4 1", "Two", "Layer \xC3\xA4 1", "", ""};
    for (const char* title : titles) {
        content.pages.push_back(
            {Save(frame, IMAGE_TYPE_JPG, "f" + std::to_string(content.pages.size())), title});
    }
    // Six pages give four entries. The first title returns at index 3 as a new entry because "Two"
    // stands between, and the two untitled pages share one entry named by the first one's number
    // counted from 1: index 4 becomes "Page 5".
    const std::vector<OutlineEntry> want = {
        {"Layer \xC3\xA4 1", 0}, {"Two", 2}, {"Layer \xC3\xA4 1", 3}, {"Page 5", 4}};
    EXPECT_EQ(OutlineOf(content.pages), want);

    const std::string pdf = dir / "outline.pdf";
    std::string error;
    ASSERT_TRUE(WritePdf(content, pdf, nullptr, error)) << error;
    // The list worked out from the pages was checked first, so a failure here points at how the
    // outline is written or read back.
    EXPECT_EQ(ReadOutline(pdf), want);
    const CommandResult info = Shell("pdfinfo " + Quoted(pdf));
    EXPECT_NE(info.output.find("Title:           Layer \xC3\xA4 1\n"), std::string::npos)
        << info.output;
    EXPECT_NE(info.output.find("Producer:        Layercopier 9.9\n"), std::string::npos);
    EXPECT_NE(info.output.find("CreationDate:"), std::string::npos);
    EXPECT_NE(info.output.find("Pages:           6\n"), std::string::npos);
}

TEST_F(PdfDocumentTest, AFailedWriteLeavesNoDocumentAndSaysWhy) {
    const TestFrame frame(64, 64, 32, 0);
    PdfContent content;
    content.pages = {{Save(frame, IMAGE_TYPE_BMP, "a.bmp"), "A"},
                     {Save(frame, IMAGE_TYPE_BMP, "b.bmp"), "B"}};
    // Taken once the frames are saved and before any document is tried, so a leftover of a failed
    // write, under whatever name, shows up as a difference.
    const std::vector<std::string> frames = dir.Entries();
    std::string error;

    // A folder that is not there.
    EXPECT_FALSE(WritePdf(content, dir / "gone/buffer.pdf", nullptr, error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    // A full disk, part-way through the file.
    {
        LC_NEEDS_FILE_SIZE_LIMIT();
        const FileSizeLimit limit(2000);
        // Cleared so that the message of the failure before cannot satisfy the next check.
        error.clear();
        EXPECT_FALSE(WritePdf(content, dir / "buffer.pdf", nullptr, error));
    }
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(dir.Entries(), frames);

    // A frame gone before it was written: the document would lack a page.
    std::filesystem::remove(content.pages[1].file);
    error.clear();
    EXPECT_FALSE(WritePdf(content, dir / "buffer.pdf", nullptr, error));
    EXPECT_NE(error.find("b.bmp"), std::string::npos) << error;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"a.bmp"});
}

TEST_F(PdfDocumentTest, AStoppedWriteLeavesNoDocumentAndAnOldOneAsItWas) {
    const TestFrame frame(16, 16, 32, 0);
    PdfContent content;
    for (int i = 0; i < 3; ++i) {
        content.pages.push_back(
            {Save(frame, IMAGE_TYPE_PNG, "f" + std::to_string(i) + ".png"), "A"});
    }
    const std::string pdf = dir / "buffer.pdf";
    {
        // Stands in for the document of an earlier run, at the very path the stopped write is
        // aimed at.
        std::FILE* old = std::fopen(pdf.c_str(), "wb");
        ASSERT_NE(old, nullptr);
        std::fputs("old", old);
        std::fclose(old);
    }
    const std::vector<std::string> before = dir.Entries();
    std::vector<std::size_t> counts;
    std::string error;
    EXPECT_FALSE(WritePdf(
        content, pdf,
        [&](std::size_t written) {
            // The callback gets the number of pages written so far, and its answer decides whether
            // to go on. It says yes at 1 and no at 2, so the third page is never reported and the
            // counts end at 2.
            counts.push_back(written);
            return written < 2;
        },
        error));
    EXPECT_EQ(counts, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(ReadWholeFile(pdf), "old");
    EXPECT_EQ(dir.Entries(), before);
}

// A run states each frame's kind and size, so the writer reads each file once: its description
// and its data come from the same bytes. A page that states nothing costs one read more.
TEST_F(PdfDocumentTest, EachFrameIsReadOnceWhenItsPageStatesItsImage) {
    const struct {
        const char* name;
        std::int32_t type;
        FrameKind kind;
    } kinds[] = {{"bmp", IMAGE_TYPE_BMP, FrameKind::Bmp},
                 {"jpeg", IMAGE_TYPE_JPG, FrameKind::Jpeg},
                 {"png", IMAGE_TYPE_PNG, FrameKind::Png}};
    const TestFrame frame(24, 16, 32, 0);
    for (const auto& k : kinds) {
        for (const bool stated : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (stated ? ", stated" : ", not stated"));
            PdfContent content;
            std::map<std::string, int> reads;
            // Counts the reads for each path and then reads the file as usual, so the document is
            // a real one and the count is the sole difference.
            content.readFrame = [&reads](const std::string& path, std::string& bytes,
                                         std::string& error) {
                ++reads[path];
                return ReadFileBytes(path, bytes, error);
            };
            for (int i = 0; i < 3; ++i) {
                const std::string file = Save(frame, k.type, k.name + std::to_string(i));
                content.pages.push_back(stated ? DocumentPage{file, "T", k.kind, 24, 16}
                                               : DocumentPage{file, "T"});
            }
            std::string error;
            ASSERT_TRUE(WritePdf(content, dir / "once.pdf", nullptr, error)) << error;
            for (const DocumentPage& page : content.pages) {
                // The extra read for an unstated page finds its kind and size. A frame never read
                // would count as 0, since the map makes missing entries, and would fail too.
                EXPECT_EQ(reads[page.file], stated ? 1 : 2) << page.file;
            }
        }
    }
}

// A frame replaced after the run saved it would give a page of the wrong size, or data that
// does not match its filter: the document fails instead, naming the file.
TEST_F(PdfDocumentTest, AFrameThatIsNoLongerTheImageItsPageStatesFailsTheDocument) {
    const TestFrame frame(24, 16, 32, 0);
    const std::string file = Save(frame, IMAGE_TYPE_PNG, "a.png");
    const struct {
        const char* name;
        DocumentPage page;
        const char* now;
    } cases[] = {
        {"other size", {file, "T", FrameKind::Png, 24, 17}, "PNG image of 24 x 16"},
        {"other kind", {file, "T", FrameKind::Jpeg, 24, 16}, "PNG image of 24 x 16"},
    };
    const std::vector<std::string> before = dir.Entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfContent content;
        content.pages = {c.page};
        std::string error;
        EXPECT_FALSE(WritePdf(content, dir / "replaced.pdf", nullptr, error));
        EXPECT_NE(error.find(file), std::string::npos) << error;
        EXPECT_NE(error.find(std::string("now holds a ") + c.now), std::string::npos) << error;
        EXPECT_NE(error.find("replaced"), std::string::npos) << error;
        EXPECT_EQ(dir.Entries(), before);
    }
}

TEST(OcrLanguage, OnlyNamesJoinedByPlusAreAccepted) {
    // A language name becomes part of a file name, as the next test shows with eng.traineddata, so
    // slashes and dots are refused. An empty name on either side of a plus is refused as well.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {{"eng", true},      {"eng+deu", true}, {"chi_sim", true},   {"", false},
                 {"eng+", false},    {"+eng", false},   {"eng++deu", false}, {"../eng", false},
                 {"eng deu", false}, {"eng/x", false},  {"e\xC3\xA4", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidOcrLanguage(c.text), c.valid) << c.text;
    }
}

TEST(OcrLanguage, AMissingLanguageNamesItsDebianPackage) {
    TempDir data;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the check. Its content is no real language data: being there is enough for
    // CheckOcrLanguage.
    std::ofstream(data / "eng.traineddata") << "x";
    std::string error;
    EXPECT_TRUE(CheckOcrLanguage("eng", data.Path(), error)) << error;
    EXPECT_FALSE(CheckOcrLanguage("eng+chi_sim", data.Path(), error));
    // The package name has a hyphen where the language has an underscore, as Debian allows no
    // underscores in package names. The language that is present, eng, does not hide the missing
    // one.
    EXPECT_NE(error.find("tesseract-ocr-chi-sim"), std::string::npos) << error;
    EXPECT_FALSE(CheckOcrLanguage("../eng", data.Path(), error));
}

// Frames of text as a viewer shows them, made into a searchable document: poppler finds the
// words, each where the picture shows it.
TEST_F(PdfDocumentTest, SearchablePagesCarryTheirWordsWhereThePictureShowsThem) {
    if (!OcrAvailable()) {
        GTEST_SKIP() << "this build recognises no text";
    }
    DocumentRequest request;
    const char* lines[] = {"Quarterly layer report", "Searchable frames"};
    for (int i = 0; i < 2; ++i) {
        const std::string file = dir / ("text" + std::to_string(i) + ".png");
        const CommandResult made =
            Shell("convert -size 640x200 xc:white -font DejaVu-Sans -pointsize 28 -fill black "
                  "-annotate +200+100 '" +
                  std::string(lines[i]) + "' " + Quoted(file));
        ASSERT_EQ(made.status, 0) << made.output;
        request.pages.push_back({file, lines[i]});
    }
    request.path = dir / "text.pdf";
    request.searchable = true;
    request.producer = "test";
    // MakeDocument takes these three by reference. Cancel stays false throughout, so the document
    // is made to its end.
    std::atomic<std::size_t> done{0};
    std::atomic<bool> recognising{false};
    std::atomic<bool> cancel{false};
    std::string error;
    ASSERT_TRUE(MakeDocument(request, done, recognising, cancel, error)) << error;

    const CommandResult text = Shell("pdftotext " + Quoted(request.path) + " -");
    EXPECT_NE(text.output.find("Quarterly layer report"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Searchable frames"), std::string::npos) << text.output;
    // The word's box on page 2, in points: the text starts 200 pixels in, its baseline 100
    // pixels down (150 and 75 points).
    const CommandResult boxes = Shell("pdftotext -f 2 -l 2 -bbox " + Quoted(request.path) + " -");
    const std::size_t word = boxes.output.find(">Searchable<");
    ASSERT_NE(word, std::string::npos) << boxes.output;
    // The match begins at the bracket that closes the word's tag, so the text from the last
    // "<word" before it up to there is the tag with its four coordinates.
    const std::string tag = boxes.output.substr(boxes.output.rfind("<word", word),
                                                word - boxes.output.rfind("<word", word));
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    ASSERT_EQ(std::sscanf(tag.c_str(), "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                          &xMin, &yMin, &xMax, &yMax),
              4)
        << tag;
    // The coordinates are in points from the page's top left corner, with y growing downwards. The
    // left edge is 200 x 0.75 = 150, give or take 3. The baseline is at 75, so the box must start
    // above 70 and end between 70 and 85.
    EXPECT_NEAR(xMin, 150, 3);
    EXPECT_GT(yMax, 70);
    EXPECT_LT(yMin, 70);
    EXPECT_LT(yMax, 85);
}

} // namespace

#endif // !_WIN32
