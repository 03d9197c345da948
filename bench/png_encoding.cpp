// PNG encodings (zlib level x row filter x strategy, and the own coder at each effort on one
// thread and on every core) of a 1920 x 1080 frame of three kinds of content: a flat-colour user
// interface, text, and a noisy 3D render. Each gives the time of the whole save
// (WritePngFileWith: encode and file) and the file's size in bytes and as a share of the BMP
// file's; the BMP save and the JPEG save at quality 100 of the same frame are the marks to meet.
// libdeflate at level 1 over the Up-filtered rows (encode only, no file; its size counts the
// PNG's chunks too) shows where a fast general coder stands. Times are wall-clock (the strips use
// several threads; the CPU column counts the main thread's only). Files go to /dev/shm when it
// exists, so the disk does not drown the difference. The machine is shared: take the fastest of
// several repetitions.
//   build/bench_png_encoding --benchmark_filter=ui/    one content only
// The marks, zlib level 1 + Up, libpng's default, libdeflate and the own coder, five times each:
//   build/bench_png_encoding
//       --benchmark_filter='(jpeg_q100|level:1/filter:up|level:6/filter:adaptive|libdeflate|effort)'
//       --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "bench/OutputDir.h"
#include "imaging/BmpFile.h"
#include "imaging/Dib.h"
#include "imaging/JpegFile.h"
#include "imaging/PngFile.h"
#include "imaging/png/PngStream.h"
#include "imaging/png/PngScanlines.h"
#include "imaging/png/RowFilter.h"

#if defined(LC_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::string OutputPath(const char* name) {
    return bench::OutputDir() + "/" + name;
}

// A 32-bit frame filled by paint(x, y) -> 0xRRGGBB.
struct Frame {
    std::vector<std::uint8_t> pixels;
    ScreenBitmap bitmap;

    template <typename Paint> explicit Frame(Paint paint) {
        pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t rgb = paint(x, y);
                std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                p[0] = rgb & 0xFF;
                p[1] = (rgb >> 8) & 0xFF;
                p[2] = (rgb >> 16) & 0xFF;
                p[3] = 0;
            }
        }
        bitmap.width = kWidth;
        bitmap.height = kHeight;
        bitmap.bitsPerPixel = 32;
        bitmap.pixels = pixels.data();
        bitmap.stride = static_cast<std::ptrdiff_t>(kWidth) * 4;
    }
};

std::uint32_t Hash(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// Panels, a title bar with a gradient, toolbars of buttons with one-pixel borders, a list with
// alternating rows and a grid of thumbnails in a few flat colours.
std::uint32_t PaintUi(int x, int y) {
    if (y < 30) { // title bar
        const int shade = 40 + x * 60 / kWidth;
        return static_cast<std::uint32_t>(shade << 16 | shade << 8 | (shade + 90));
    }
    if (y < 70) { // toolbar of 32 x 32 buttons
        const int bx = x % 40, by = y - 34;
        if (bx < 32 && by >= 0 && by < 32) {
            if (bx == 0 || by == 0 || bx == 31 || by == 31) {
                return 0x808080;
            }
            return (Hash(static_cast<std::uint32_t>(x / 40)) & 0x3F3F3F) | 0x909090;
        }
        return 0xE0E0E0;
    }
    if (x < 300) { // list with alternating rows
        if (x == 299) {
            return 0xA0A0A0;
        }
        return ((y - 70) / 20) % 2 ? 0xFFFFFF : 0xF0F4F8;
    }
    if (y > kHeight - 24) { // status bar
        return 0xD8D8D8;
    }
    // Viewport grid of flat tiles, one-pixel lines between them.
    const int tx = (x - 300) % 180, ty = (y - 70) % 140;
    if (tx == 0 || ty == 0) {
        return 0x404040;
    }
    const std::uint32_t tile =
        Hash(static_cast<std::uint32_t>((x - 300) / 180 * 31 + (y - 70) / 140));
    return tx < 160 && ty < 110 ? (tile & 0x7F7F7F) + 0x303030 : 0x2B2B2B;
}

// Dark text on white: lines of 7 x 13 glyphs out of a set of 96, edges in grey as antialiased
// text has them, and a space for one glyph in seven.
std::uint32_t PaintText(int x, int y) {
    constexpr int kGlyphW = 8, kGlyphH = 13, kLine = 18, kMargin = 20;
    const int line = (y - kMargin) / kLine, inLineY = (y - kMargin) % kLine;
    if (y < kMargin || inLineY >= kGlyphH || x < kMargin || x >= kWidth - kMargin) {
        return 0xFFFFFF;
    }
    const int column = (x - kMargin) / kGlyphW, gx = (x - kMargin) % kGlyphW;
    const std::uint32_t cell = Hash(static_cast<std::uint32_t>(line * 1000 + column));
    if (cell % 7 == 0 || gx == 7) { // spaces between words, and between glyphs
        return 0xFFFFFF;
    }
    const std::uint32_t glyph = cell % 96;
    const std::uint32_t bit = Hash(glyph * 131 + static_cast<std::uint32_t>(inLineY * 8 + gx));
    const std::uint32_t levels[4] = {0xFFFFFF, 0xFFFFFF, 0x9A9A9A, 0x202020};
    return levels[bit & 3];
}

// Smooth shading with noise on every pixel and a checker of two materials, as a render with
// film grain or sampling noise gives.
std::uint32_t PaintRender(int x, int y) {
    const int noise = static_cast<int>(Hash(static_cast<std::uint32_t>(y * kWidth + x)) >> 28) - 8;
    const auto clamp = [](int v) {
        return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    const int r = x * 255 / kWidth + noise;
    const int g = y * 255 / kHeight + noise;
    const int b = ((x / 64 + y / 64) & 1) ? 200 + noise : 40 + noise;
    return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

struct Content {
    const char* name;
    std::uint32_t (*paint)(int, int);
};
const Content kContents[] = {{"ui", PaintUi}, {"text", PaintText}, {"render", PaintRender}};

// Painted once each, on first use.
const Frame& FrameOf(const Content& content) {
    static std::vector<std::unique_ptr<Frame>> frames(std::size(kContents));
    std::unique_ptr<Frame>& frame = frames[static_cast<std::size_t>(&content - kContents)];
    if (!frame) {
        frame = std::make_unique<Frame>(content.paint);
    }
    return *frame;
}

double FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

double BmpSize() {
    return 14.0 + 40.0 + 4.0 * kWidth * kHeight;
}

void Report(benchmark::State& state, const std::string& path) {
    const double bytes = FileSize(path);
    state.counters["bytes"] = bytes;
    state.counters["pct_of_bmp"] = 100.0 * bytes / BmpSize();
}

void SaveBmp(benchmark::State& state, const Content* content) {
    const Frame& frame = FrameOf(*content);
    const std::string path = OutputPath("frame.bmp");
    for (auto _ : state) {
        std::string reason;
        const auto dib = BitmapToDib(frame.bitmap, BI_RGB, nullptr, reason);
        if (!dib || !WriteDibFile(path.c_str(), &*dib, reason)) {
            state.SkipWithError(reason.c_str());
            return;
        }
    }
    Report(state, path);
}

void SaveJpeg(benchmark::State& state, const Content* content) {
    const Frame& frame = FrameOf(*content);
    const std::string path = OutputPath("frame.jpg");
    for (auto _ : state) {
        std::string reason;
        if (!WriteJpegFile(path.c_str(), frame.bitmap, 100, reason)) {
            state.SkipWithError(reason.c_str());
            return;
        }
    }
    Report(state, path);
}

void SavePng(benchmark::State& state, const Content* content, PngEncoding encoding) {
    const Frame& frame = FrameOf(*content);
    const std::string path = OutputPath("frame.png");
    // Kept from one frame to the next, as a capture run keeps it.
    PngStreamMemory memory;
    for (auto _ : state) {
        std::string reason;
        if (!WritePngFileWith(path.c_str(), frame.bitmap, encoding, reason, &memory)) {
            state.SkipWithError(reason.c_str());
            return;
        }
    }
    Report(state, path);
}

#if defined(LC_HAVE_LIBDEFLATE)
// The Up-filtered rows through libdeflate's zlib coder at level 1, on one thread.
void EncodeLibdeflate(benchmark::State& state, const Content* content) {
    const Frame& frame = FrameOf(*content);
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    if (compressor == nullptr) {
        state.SkipWithError("libdeflate_alloc_compressor");
        return;
    }
    PngScanlines lines(frame.bitmap, rowfilter::kUp);
    std::vector<std::uint8_t> rows(lines.LineBytes() * kHeight);
    std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
    std::size_t bytes = 0;
    for (auto _ : state) {
        lines.Write(0, kHeight, rows.data());
        bytes = libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(),
                                         out.size());
        benchmark::DoNotOptimize(bytes);
    }
    libdeflate_free_compressor(compressor);
    // Signature, IHDR, one IDAT's frame and IEND.
    const double file = static_cast<double>(bytes) + 8 + 25 + 12 + 12;
    state.counters["bytes"] = file;
    state.counters["pct_of_bmp"] = 100.0 * file / BmpSize();
}
#endif

const struct {
    const char* name;
    PngRowFilter filter;
} kFilters[] = {{"none", PngRowFilter::None},   {"sub", PngRowFilter::Sub},
                {"up", PngRowFilter::Up},       {"average", PngRowFilter::Average},
                {"paeth", PngRowFilter::Paeth}, {"adaptive", PngRowFilter::Adaptive}};

const struct {
    const char* name;
    PngZlibStrategy strategy;
} kStrategies[] = {{"runs", PngZlibStrategy::Runs}, {"huffman", PngZlibStrategy::HuffmanOnly}};

} // namespace

// The fastest of the repetitions is the figure that other work on the machine disturbs least.
double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

template <typename... Args> void Register(const std::string& name, Args&&... args) {
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->ComputeStatistics("min", Fastest);
}

int main(int argc, char** argv) {
    for (const Content& content : kContents) {
        const std::string c = content.name;
        Register(c + "/bmp", SaveBmp, &content);
        Register(c + "/jpeg_q100", SaveJpeg, &content);
        for (const int level : {0, 1, 3, 6, 9}) {
            for (const auto& filter : kFilters) {
                Register(c + "/png/level:" + std::to_string(level) + "/filter:" + filter.name,
                         SavePng, &content, PngEncoding{level, filter.filter});
            }
        }
        for (const auto& strategy : kStrategies) {
            for (const auto& filter : kFilters) {
                Register(c + "/png/level:1/" + strategy.name + "/filter:" + filter.name, SavePng,
                         &content, PngEncoding{1, filter.filter, strategy.strategy});
            }
        }
        for (const int effort : {kPngFast, kPngDefault, kPngSmall}) {
            for (const int threads : {1, 0}) {
                PngEncoding strips = kPngCaptureEncoding;
                strips.effort = effort;
                strips.threads = threads;
                Register(c + "/png/effort:" + std::to_string(effort) +
                             (threads == 1 ? "/threads:1" : "/threads:all"),
                         SavePng, &content, strips);
            }
        }
#if defined(LC_HAVE_LIBDEFLATE)
        Register(c + "/png/libdeflate:1/filter:up/encode_only", EncodeLibdeflate, &content);
#endif
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
