// What a capture step spends on the previous frame's picture under the picture rule (and with
// auto pause): at every frame the grab is compared with the picture and the picture becomes the
// grab (FramePicture::Update, one pass that copies only rows that differ). Frames of 1280 x 720
// and 1920 x 1080 at 32 bits that alternate between two pictures differing in every pixel (each
// row copied: the most a step can cost) or in the last row only. And what a frame's hash costs,
// which a run whose frames share one title computes at every frame to follow a possible wrap.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imaging/FramePicture.h"
#include "imaging/PictureHash.h"

namespace {

void BM_UpdatePicture(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const bool everyRow = state.range(2) != 0;
    const std::size_t size = static_cast<std::size_t>(w) * h * 4;
    std::vector<std::uint8_t> a(size), b(size);
    for (std::size_t i = 0; i < size; ++i) {
        a[i] = static_cast<std::uint8_t>(i * 7);
        const bool differs = everyRow ? i % 4 == 0 : i + w * 4 >= size && i % 4 == 0;
        b[i] = static_cast<std::uint8_t>(a[i] + (differs ? 1 : 0));
    }
    const ScreenBitmap frames[2] = {{w, h, 32, a.data(), w * 4, 0, 0, 0, {}},
                                    {w, h, 32, b.data(), w * 4, 0, 0, 0, {}}};
    FramePicture picture = FramePicture::Of(frames[0]);
    int n = 0;
    for (auto _ : state) {
        bool showedIt = false;
        if (!picture.Update(frames[++n % 2], showedIt) || showedIt) {
            state.SkipWithError("the picture was not updated");
            return;
        }
    }
}

BENCHMARK(BM_UpdatePicture)
    ->Args({1280, 720, 1})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 1})
    ->ArgNames({"w", "h", "every_row"})
    ->Unit(benchmark::kMillisecond);

void BM_PictureHash(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    const ScreenBitmap frame{w, h, 32, pixels.data(), w * 4, 0, 0, 0, {}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(PictureHash::Of(frame));
    }
}

BENCHMARK(BM_PictureHash)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->ArgNames({"w", "h"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
