// The save path of one frame (BMP: BitmapToDib + WriteDibFile; JPEG: encode + file) beside the
// least the same work can cost: one write() of the same bytes, and a plain libjpeg-turbo
// encode of the same pixels into memory followed by one write(). Files go to /dev/shm when it
// exists, so the disk does not drown the difference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>

#include "bench/OutputDir.h"
#include "imaging/BmpFile.h"
#include "imaging/Dib.h"
#include "imaging/JpegFile.h"

namespace {

using bench::OutputDir;

// A 32-bit frame that looks like a render: smooth shading with some fine detail, so the
// encoder works as hard as on a real layer.
struct Frame {
    std::vector<std::uint8_t> pixels;
    ScreenBitmap bitmap;
    Frame(int w, int h) : pixels(static_cast<size_t>(w) * h * 4) {
        std::uint32_t seed = 12345;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>(seed >> 28) - 8;
                std::uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / w + noise, 0, 255));
                p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / h + noise, 0, 255));
                p[2] = static_cast<std::uint8_t>(((x / 32 + y / 32) & 1) ? 200 : 40);
                p[3] = 0;
            }
        }
        bitmap.width = w;
        bitmap.height = h;
        bitmap.bitsPerPixel = 32;
        bitmap.pixels = pixels.data();
        bitmap.stride = static_cast<std::ptrdiff_t>(w) * 4;
    }
};

const Frame& FrameOf(std::int64_t w, std::int64_t h) {
    static Frame small(384, 288), large(1920, 1080);
    return w == 384 && h == 288 ? small : large;
}

void WriteOnce(const std::string& path, const void* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
}

void BM_SaveBmp(benchmark::State& state) {
    const Frame& frame = FrameOf(state.range(0), state.range(1));
    const std::string path = OutputDir() + "/frame.bmp";
    for (auto _ : state) {
        std::string error;
        const auto dib = BitmapToDib(frame.bitmap, BI_RGB, nullptr, error);
        if (!dib || !WriteDibFile(path.c_str(), &*dib, error)) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

void BM_MinimumBmp(benchmark::State& state) {
    const Frame& frame = FrameOf(state.range(0), state.range(1));
    const std::string path = OutputDir() + "/minimum.bmp";
    const std::vector<std::uint8_t> bytes(14 + 40 + frame.pixels.size(), 0);
    for (auto _ : state) {
        WriteOnce(path, bytes.data(), bytes.size());
    }
}

// What any path pays that builds the whole block in memory before writing it: one copy of
// the same bytes, then one write(). Shows how much of the BMP save's distance from the
// minimum is that copy.
void BM_CopyThenWriteBmp(benchmark::State& state) {
    const Frame& frame = FrameOf(state.range(0), state.range(1));
    const std::string path = OutputDir() + "/copy.bmp";
    const std::size_t size = 14 + 40 + frame.pixels.size();
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size]);
        std::memset(block.get(), 0, 54);
        std::memcpy(block.get() + 54, frame.pixels.data(), frame.pixels.size());
        WriteOnce(path, block.get(), size);
    }
}

void BM_SaveJpeg(benchmark::State& state) {
    const Frame& frame = FrameOf(state.range(0), state.range(1));
    const std::string path = OutputDir() + "/frame.jpg";
    for (auto _ : state) {
        std::string error;
        if (!WriteJpegFile(path.c_str(), frame.bitmap, 100, error)) {
            state.SkipWithError("save failed");
            break;
        }
    }
}

// libjpeg-turbo as its own example uses it, with the settings of our files.
void BM_MinimumJpeg(benchmark::State& state) {
    const Frame& frame = FrameOf(state.range(0), state.range(1));
    const std::string path = OutputDir() + "/minimum.jpg";
    std::vector<JSAMPROW> rows(static_cast<size_t>(frame.bitmap.height));
    for (int y = 0; y < frame.bitmap.height; ++y) {
        rows[static_cast<size_t>(y)] = const_cast<JSAMPROW>(frame.bitmap.Row(y));
    }
    // One buffer, touched before timing and big enough for any output: no growth, no page
    // faults, which a buffer fresh from malloc would cost in every round.
    std::vector<unsigned char> buffer(frame.pixels.size() + 65536, 0);
    for (auto _ : state) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        unsigned char* out = buffer.data();
        unsigned long size = static_cast<unsigned long>(buffer.size());
        jpeg_mem_dest(&cinfo, &out, &size);
        cinfo.image_width = static_cast<JDIMENSION>(frame.bitmap.width);
        cinfo.image_height = static_cast<JDIMENSION>(frame.bitmap.height);
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 100, TRUE);
        cinfo.density_unit = 1;
        cinfo.X_density = 96;
        cinfo.Y_density = 96;
        jpeg_start_compress(&cinfo, TRUE);
        jpeg_write_scanlines(&cinfo, rows.data(), cinfo.image_height);
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        WriteOnce(path, out, size);
        if (out != buffer.data()) {
            std::free(out);
        }
    }
}

// The fastest of the repetitions is the figure that other work on the machine disturbs least.
double Fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({384, 288})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
    b->ComputeStatistics("min", Fastest);
}

BENCHMARK(BM_SaveBmp)->Apply(Sizes);
BENCHMARK(BM_MinimumBmp)->Apply(Sizes);
BENCHMARK(BM_CopyThenWriteBmp)->Apply(Sizes);
BENCHMARK(BM_SaveJpeg)->Apply(Sizes);
BENCHMARK(BM_MinimumJpeg)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
