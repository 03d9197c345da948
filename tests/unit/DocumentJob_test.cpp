// The document job's passes over the frames: each stops at the next frame once cancelled, and
// whatever one of them throws ends the document as failed, never the program. A reader in the
// request stands in for the file reads, to count them and to fail one.
#include "document/DocumentJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "BgrxFrame.h"
#include "TempDir.h"
#include "app/CaptureApp.h"
#include "document/Ocr.h"
#include "imaging/FrameFile.h"
#include "imaging/ImageType.h"

namespace {

constexpr int kFrames = 6;
constexpr int kWidth = 64;
constexpr int kHeight = 32;

// The three passes a frame can be read in.
enum class Pass { LearnKindAndSize, RecogniseText, WritePdf };

struct PassCase {
    const char* name;
    Pass pass;
};

constexpr PassCase kPasses[] = {{"learning kind and size", Pass::LearnKindAndSize},
                                {"recognising text", Pass::RecogniseText},
                                {"writing the PDF", Pass::WritePdf}};

class DocumentJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PdfAvailable()) {
            GTEST_SKIP() << "this build writes no PDF";
        }
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
        }
        for (int i = 0; i < kFrames; ++i) {
            const std::string path = dir / ("buffer000" + std::to_string(i + 1) + ".bmp");
            std::string error;
            ASSERT_EQ(SaveFrame(path.c_str(), BgrxFrame(kWidth, kHeight, pixels.data()),
                                IMAGE_TYPE_BMP, 90, kDefaultPngLevel, error),
                      1)
                << error;
            files.push_back(path);
        }
        frameEntries = dir.Entries();
    }

    // A request over the frames whose reads reach only the pass under test: the pages state their
    // kind and size unless that pass is the one that learns them; one OCR thread, so that the
    // reads come in page order.
    DocumentRequest RequestFor(Pass pass, std::function<void(int)> onRead) {
        DocumentRequest request;
        for (const std::string& file : files) {
            if (pass == Pass::LearnKindAndSize) {
                request.pages.push_back({file, "T"});
            } else {
                request.pages.push_back({file, "T", FrameKind::Bmp, kWidth, kHeight});
            }
        }
        request.path = dir / "buffer.pdf";
        request.searchable = pass == Pass::RecogniseText;
        request.ocrThreads = 1;
        request.readFrame = [this, onRead](const std::string& path, std::string& bytes,
                                           std::string& error) {
            onRead(++reads);
            return ReadFileBytes(path, bytes, error);
        };
        return request;
    }

    TempDir dir;
    std::vector<std::string> files;
    std::vector<std::string> frameEntries;
    std::atomic<int> reads{0};
};

TEST_F(DocumentJobTest, EveryPassStopsAtTheNextFrameOnceCancelledAndLeavesNoFile) {
    for (const PassCase& c : kPasses) {
        SCOPED_TRACE(c.name);
        if (c.pass == Pass::RecogniseText && !OcrAvailable()) {
            continue;
        }
        reads = 0;
        std::atomic<bool> cancel{false};
        const DocumentRequest request = RequestFor(c.pass, [&cancel](int read) {
            if (read == 2) {
                cancel = true; // as the window closing while the second frame is read
            }
        });
        std::atomic<std::size_t> done{0};
        std::atomic<bool> recognising{false};
        std::string error;
        EXPECT_FALSE(MakeDocument(request, done, recognising, cancel, error));
        EXPECT_EQ(error, "cancelled");
        EXPECT_EQ(reads, 2) << "no frame is read after the cancel";
        EXPECT_EQ(dir.Entries(), frameEntries) << "no document, no temporary file";
    }
}

// What a read throws, and the reason the job ends with.
struct ThrowCase {
    const char* name;
    std::function<void()> raise;
    std::string reason;
};

TEST_F(DocumentJobTest, AnExceptionInAnyPassFailsTheDocumentWithItsReason) {
    const ThrowCase throws[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, "out of memory"},
        {"library error", [] { throw std::runtime_error("the disk went away"); },
         "the disk went away"},
        {"not an exception", [] { throw 7; }, "internal error"},
    };
    for (const PassCase& pass : kPasses) {
        if (pass.pass == Pass::RecogniseText && !OcrAvailable()) {
            continue;
        }
        for (const ThrowCase& t : throws) {
            SCOPED_TRACE(std::string(pass.name) + ", " + t.name);
            reads = 0;
            DocumentRequest request = RequestFor(pass.pass, [&t](int read) {
                if (read == 3) {
                    t.raise();
                }
            });
            request.ocrThreads = 2; // a worker thread of its own may meet it
            DocumentJob job(std::move(request));
            DocumentJob::Status status = job.Poll();
            for (int i = 0; i < 6000 && !status.finished; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                status = job.Poll();
            }
            ASSERT_TRUE(status.finished);
            EXPECT_FALSE(status.succeeded);
            EXPECT_EQ(status.error, t.reason);
            EXPECT_EQ(dir.Entries(), frameEntries) << "frames as they were, no document";
        }
    }
}

} // namespace
