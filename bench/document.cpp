// A run's document. Assembly: 300 JPEG frames of 1280 x 720 into one PDF without OCR (wall
// time; the file's bytes against the frames'). OCR: pages per second on text pages of
// 1280 x 720, on one thread and on one per core, against the tesseract command run on the same
// images one after the other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/OutputDir.h"
#include "document/Ocr.h"
#include "document/PdfDocument.h"
#include "imaging/JpegFile.h"

namespace {

using bench::OutputDir;

// Four benchmarks draw on two sets of input files, each built by a function-local static at its
// first use and then shared for the rest of the process. JpegFrames writes JPEGs that
// BM_AssemblePdf hands to WritePdf; TextPages writes PNGs that BM_OcrLibrary and BM_OcrCommand
// both read, so their pages_per_s figures compare like with like. Each benchmark fetches its input
// before its timed loop, which keeps generation out of the measured time. Input that can't be made
// ends the process, while a failure inside a loop only skips that benchmark.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrames = 300;
constexpr int kTextPages = 8;

// 300 different frames that look like renders: shading, fine noise, a checker that moves.
const std::vector<DocumentPage>& JpegFrames() {
    static const std::vector<DocumentPage> frames = [] {
        std::vector<DocumentPage> pages;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
        ScreenBitmap bitmap;
        bitmap.width = kWidth;
        bitmap.height = kHeight;
        bitmap.bitsPerPixel = 32;
        bitmap.stride = kWidth * 4;
        // The bitmap borrows this buffer, so the vector must not be resized while frames are being
        // written.
        bitmap.pixels = pixels.data();
        std::uint32_t seed = 12345;
        for (int n = 0; n < kFrames; ++n) {
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    // The top four bits give 0 to 15, so the noise runs from -8 to 7. The seed
                    // carries on from one frame to the next, so the noise isn't restarted per
                    // frame.
                    const int noise = static_cast<int>(seed >> 28) - 8;
                    std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                    // The clamp stops noise from wrapping at the edges: at x = 0 with noise -8 the
                    // sum is -8, which the cast alone would turn into 248.
                    p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / kWidth + noise, 0, 255));
                    p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / kHeight + noise, 0, 255));
                    // Squares are 32 pixels wide and move left one pixel per frame: at x = 31, y =
                    // 0, frame 0 gives 40 and frame 1 gives 200.
                    p[2] = static_cast<std::uint8_t>((((x + n) / 32 + y / 32) & 1) ? 200 : 40);
                }
            }
            char name[32];
            std::snprintf(name, sizeof name, "/frame%04d.jpg", n + 1);
            const std::string path = OutputDir() + name;
            std::string error;
            if (!WriteJpegFile(path.c_str(), bitmap, 90, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                std::exit(1);
            }
            pages.push_back(
                {path, "Layer " + std::to_string(n / 10 + 1), FrameKind::Jpeg, kWidth, kHeight});
        }
        return pages;
    }();
    return frames;
}

void BM_AssemblePdf(benchmark::State& state) {
    PdfContent content;
    content.pages = JpegFrames();
    content.producer = "bench";
    std::uintmax_t frameBytes = 0;
    for (const DocumentPage& page : content.pages) {
        frameBytes += std::filesystem::file_size(page.file);
    }
    const std::string path = OutputDir() + "/frames.pdf";
    for (auto _ : state) {
        std::string error;
        if (!WritePdf(content, path, nullptr, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    // Every iteration writes to the same path, so this is the size of the last PDF written.
    const auto pdfBytes = static_cast<double>(std::filesystem::file_size(path));
    state.counters["size_ratio"] = pdfBytes / static_cast<double>(frameBytes);
    state.counters["bytes_over_per_page"] =
        (pdfBytes - static_cast<double>(frameBytes)) / static_cast<double>(kFrames);
}
BENCHMARK(BM_AssemblePdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Text pages as a viewer shows a document: a heading and paragraphs in DejaVu Sans.
const std::vector<std::string>& TextPages() {
    static const std::vector<std::string> pages = [] {
        std::vector<std::string> files;
        for (int n = 0; n < kTextPages; ++n) {
            const std::string path = OutputDir() + "/text" + std::to_string(n) + ".png";
            // ImageMagick applies settings in order, so the second -pointsize affects only the
            // lines added after the heading. Single quotes keep each text one shell argument, so
            // neither the texts nor the path may contain an apostrophe.
            std::string command = "convert -size 1280x720 xc:white -font DejaVu-Sans -fill black "
                                  "-pointsize 30 -annotate +60+70 'Chapter " +
                                  std::to_string(n + 1) + ": layers of the scene' -pointsize 18";
            for (int line = 0; line < 20; ++line) {
                // Baselines run from 130 to 130 + 19 * 28 = 662, inside the 720 pixel height.
                command += " -annotate +60+" + std::to_string(130 + line * 28) + " 'Line " +
                           std::to_string(line + 1) +
                           " of the render settings, the camera and the lights of frame " +
                           std::to_string(n * 20 + line) + ".'";
            }
            command += " '" + path + "'";
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "convert failed\n");
                std::exit(1);
            }
            files.push_back(path);
        }
        return files;
    }();
    return pages;
}

void BM_OcrLibrary(benchmark::State& state) {
    OcrJob job;
    job.files = TextPages();
    job.threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<PageWords> words;
        std::string error;
        if (!RecognizeFrames(job, words, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    // With 8 pages and 2 iterations this is 16 pages, divided by wall time because of UseRealTime.
    state.counters["pages_per_s"] = benchmark::Counter(
        static_cast<double>(kTextPages * state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OcrLibrary)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

void BM_OcrCommand(benchmark::State& state) {
    const std::vector<std::string>& pages = TextPages();
    for (auto _ : state) {
        for (const std::string& page : pages) {
            // Each page starts a new process, so its startup counts in the time. All pages share
            // one output base, so each result replaces the one before.
            const std::string command = "tesseract '" + page + "' '" + OutputDir() +
                                        "/cmd' --dpi 96 -l eng >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("the tesseract command failed");
                return;
            }
        }
    }
    state.counters["pages_per_s"] = benchmark::Counter(
        static_cast<double>(kTextPages * state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is needed here because the work happens in child processes, whose CPU time the
// benchmark's own CPU clock leaves out.
BENCHMARK(BM_OcrCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
