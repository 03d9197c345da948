/*
 * Turns frame files into lists of words on several threads. RecognizeFrames checks the language
 * data, then lets its threads draw page numbers from a shared counter until none are left. Each
 * thread owns one Tesseract engine and takes its pages through LoadFrame, which makes a Leptonica
 * image, and RecognizeOne, which collects the words. The first failure is kept and stops the other
 * threads before their next page.
 */
#include "document/Ocr.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "document/ExceptionText.h"
#include "document/FrameImage.h"

namespace {

struct PixDeleter {
    // pixDestroy wants the address of the pointer and sets it to null; here that is the local
    // copy.
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Leptonica reads JPEG and PNG itself; a BMP's rows come from the same reader as the PDF's, which
// knows every depth this program writes.
PixPtr LoadFrame(const FrameReader& read, const std::string& path, std::string& error) {
    std::string bytes;
    if (!read(path, bytes, error)) {
        return nullptr;
    }
    FrameImage image;
    if (!DescribeFrameImage(bytes, image, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    if (image.encoding != FrameImage::Encoding::Samples) {
        PixPtr pix(pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size()));
        if (!pix) {
            error = path + ": the image could not be read for text recognition";
        }
        return pix;
    }
    std::string data;
    if (!FrameImageData(bytes, image, data, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    PixPtr pix(pixCreate(image.width, image.height, 32));
    if (!pix) {
        error = "out of memory";
        return nullptr;
    }
    // RGB rows have no padding; packed palette indices round up to a whole byte: 5 pixels of 4
    // bits are 20 bits, so (20 + 7) / 8 = 3 bytes.
    const std::size_t rowBytes =
        image.components == 3
            ? static_cast<std::size_t>(image.width) * 3
            : (static_cast<std::size_t>(image.width) * image.bitsPerComponent + 7) / 8;
    const auto* samples = reinterpret_cast<const std::uint8_t*>(data.data());
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = samples + rowBytes * y;
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t r = 0;
            std::uint8_t g = 0;
            std::uint8_t b = 0;
            if (image.components == 3) {
                r = row[x * 3];
                g = row[x * 3 + 1];
                b = row[x * 3 + 2];
            } else {
                const int bits = image.bitsPerComponent;
                const int bit = x * bits;
                // The leftmost pixel sits in a byte's highest bits. With 4 bits and x = 3, bit is
                // 12: byte 1, shifted by 8 - 4 - 4 = 0 and masked with 15, which gives the low
                // half.
                const int index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                r = image.palette[index * 3];
                g = image.palette[index * 3 + 1];
                b = image.palette[index * 3 + 2];
            }
            pixSetRGBPixel(pix.get(), x, y, r, g, b);
        }
    }
    return pix;
}

// Tesseract calls this during recognition with the monitor's cancel_this; a job without a cancel
// flag passes null and is never stopped here.
bool Cancelled(void* flag, int) {
    return flag != nullptr && static_cast<const std::atomic<bool>*>(flag)->load();
}

bool RecognizeOne(tesseract::TessBaseAPI& api, const FrameReader& read, const std::string& path,
                  const std::atomic<bool>* cancel, PageWords& words, std::string& error) {
    const PixPtr pix = LoadFrame(read, path, error);
    if (!pix) {
        return false;
    }
    api.SetImage(pix.get());
    // Has to follow SetImage, which sets up the resolution anew for each image.
    api.SetSourceResolution(96);
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = Cancelled;
    // The cast only fits Tesseract's void pointer: Cancelled turns it back to const and just reads
    // it.
    monitor.cancel_this = const_cast<std::atomic<bool>*>(cancel);
    if (api.Recognize(&monitor) != 0) {
        // A cancelled run and a real failure both end up here, so the flag decides which reason is
        // given.
        error =
            cancel != nullptr && cancel->load() ? "cancelled" : path + ": text recognition failed";
        api.Clear();
        return false;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            // The caller owns the text that GetUTF8Text returns and must free it with delete[].
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
            OcrWord word;
            if (!text || !it->BoundingBox(tesseract::RIL_WORD, &word.left, &word.top, &word.right,
                                          &word.bottom)) {
                // In a do-while loop this still evaluates the condition, so Next moves on to the
                // following word.
                continue;
            }
            word.text = text.get();
            int x1 = 0;
            int y1 = 0;
            int x2 = 0;
            int y2 = 0;
            if (it->Baseline(tesseract::RIL_WORD, &x1, &y1, &x2, &y2)) {
                // The baseline's height in the middle of the word.
                const int middle = (word.left + word.right) / 2;
                // Interpolates along a sloping baseline: from (10, 100) to (50, 104) with the
                // middle at 30 it is 100 + 4 * 20 / 40 = 102. Equal x values would divide by zero,
                // so y1 is taken.
                word.baseline = x2 == x1 ? y1 : y1 + (y2 - y1) * (middle - x1) / (x2 - x1);
            }
            words.push_back(std::move(word));
        } while (it->Next(tesseract::RIL_WORD));
    }
    api.Clear();
    return true;
}

} // namespace

bool RecognizeFrames(const OcrJob& job, std::vector<PageWords>& pages, std::string& error) {
    const std::string folder = job.dataFolder.empty() ? OcrDataFolder() : job.dataFolder;
    if (!CheckOcrLanguage(job.lang, folder, error)) {
        return false;
    }
    // Sized before any thread starts and not resized after: each thread writes only to the
    // elements whose numbers it drew, so they need no lock.
    pages.assign(job.files.size(), {});
    int threads = job.threads > 0
                      ? job.threads
                      : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Three files on eight cores give three threads: two in the pool and the calling one.
    threads = std::min<int>(threads, static_cast<int>(job.files.size()));
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::string firstError;
    const auto fail = [&](std::string why) {
        std::lock_guard<std::mutex> lock(errorLock);
        // exchange returns the old value, so only the first caller stores its reason.
        if (!failed.exchange(true)) {
            firstError = std::move(why);
        }
    };
    const auto recognise = [&] {
        tesseract::TessBaseAPI api;
        if (api.Init(folder.c_str(), job.lang.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            fail("Text recognition could not start for the language \"" + job.lang + "\".");
            return;
        }
        for (;;) {
            // Checked between pages. A failure elsewhere lets the page in hand finish, while a
            // cancel also reaches into it through the monitor.
            if (failed.load() || (job.cancel != nullptr && job.cancel->load())) {
                return;
            }
            // Hands out each page number once; the counter may run past the end, which tells a
            // thread to stop.
            const std::size_t page = next.fetch_add(1);
            if (page >= job.files.size()) {
                return;
            }
            std::string why;
            if (!RecognizeOne(api, job.readFrame, job.files[page], job.cancel, pages[page], why)) {
                fail(why);
                return;
            }
            if (job.pageDone) {
                // Several threads may be in this call at once, the one that called RecognizeFrames
                // among them.
                job.pageDone();
            }
        }
    };
    // An exception out of a thread would end the program: it ends the job instead.
    const auto work = [&]() noexcept {
        try {
            recognise();
        } catch (...) {
            fail(CurrentExceptionText());
        }
    };
    std::vector<std::thread> pool;
    // Reserved before the first thread starts, so that the vector need not grow while it holds
    // running threads. With no files threads is 0, hence the max.
    pool.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
    for (int i = 1; i < threads; ++i) {
        try {
            pool.emplace_back(work);
        } catch (const std::exception&) {
            break; // the threads there are share the pages
        }
    }
    // The calling thread works too, so the pages get done even if no other thread could be
    // started.
    work();
    // The threads use this function's locals by reference, so all must end before it returns or
    // reads firstError.
    for (std::thread& thread : pool) {
        thread.join();
    }
    // Tested first, so a cancel outranks a failure, and counts even if it came after the last
    // page.
    if (job.cancel != nullptr && job.cancel->load()) {
        error = "cancelled";
        return false;
    }
    if (failed.load()) {
        error = firstError;
        return false;
    }
    return true;
}

bool OcrAvailable() {
    return true;
}
