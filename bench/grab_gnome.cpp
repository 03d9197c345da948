// The GNOME backend's CPU per frame at 1280 x 720 on a headless mutter: each iteration steps the
// Wayland sample target to its next layer, waits until the grab shows it, and grabs it, as a run
// does. Counters: our process (the PipeWire thread included), mutter (which draws the window into
// the stream) and the PipeWire daemon, in microseconds per frame. Compare with
// bench_grab_x11 --benchmark_filter=GrabFrom/.*/1280/720 in the same sitting (ours + the server's).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "GnomeSession.h"
#include "SampleTargetProcess.h"
#include "TempDir.h"
#include "base/Keys.h"
#include "desktop/gnome/GnomeDesktop.h"
#include "tools/SampleTargetLayout.h"

namespace {
constexpr int kW = 1280;
constexpr int kH = 720;
constexpr int kLayers = 16;

// CPU time a process of this name, started by us, has used so far, in microseconds; -1 when it
// is not found.
double CpuMicrosOf(const std::string& name, pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.find("(" + name + ")") == std::string::npos) {
        return -1;
    }
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> values{std::istream_iterator<std::string>(fields),
                                    std::istream_iterator<std::string>()};
    if (values.size() < 13) {
        return -1;
    }
    return (std::stod(values[11]) + std::stod(values[12])) * 1e6 /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

double OwnCpuMicros() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

bool ShowsLayer(const ScreenBitmap& frame, int layer) {
    const sample_target::Box box = sample_target::MarkerBox(layer, kW, kH);
    const std::uint8_t* p = frame.Row(box.y) + box.x * 4;
    const sample_target::Rgb marker = sample_target::MarkerColour(layer);
    return p[2] == marker.r && p[1] == marker.g && p[0] == marker.b;
}

void BM_GnomeFrame(benchmark::State& state) {
    GnomeSession session({});
    if (!session.Error().empty()) {
        state.SkipWithError(session.Error().c_str());
        return;
    }
    session.EnterHere();
    TempDir folder;
    SampleTargetProcess::Launch launch;
    launch.environment = session.Environment();
    SampleTargetProcess target(std::string(LC_BUILD_DIR) + "/sample-target-wayland",
                               "LC_UNUSED=", folder / "target.log",
                               {"--layers", std::to_string(kLayers), "--wrap", "--size",
                                std::to_string(kW) + "x" + std::to_string(kH)},
                               launch);
    GnomeDesktop desktop([] { return kNoWindow; }, [](WindowId) { return false; });
    std::string error;
    if (!target.WaitReady() || !desktop.Open(error)) {
        state.SkipWithError(("no target or no desktop: " + error).c_str());
        return;
    }
    const WindowId window = desktop.GetForegroundWindow();
    desktop.PrepareGrabs(window);
    KeySequence next;
    ParseKeys("Page_Down", next, error);
    const pid_t mutter = session.CompositorPid();
    const pid_t pipewire = session.PipeWirePid();
    ScreenBitmap frame;
    int layer = 0;
    const double ownBefore = OwnCpuMicros();
    const double mutterBefore = CpuMicrosOf("mutter", mutter);
    const double pipewireBefore = CpuMicrosOf("pipewire", pipewire);
    for (auto _ : state) {
        layer = (layer + 1) % kLayers;
        if (!desktop.PostKey(window, next.front(), error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        bool shown = false;
        for (int tries = 0; tries < 2000 && !shown; ++tries) {
            if (!desktop.GrabWindowPixels(window, 0, 0, kW, kH, frame, error)) {
                break;
            }
            shown = ShowsLayer(frame, layer);
            if (!shown) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        if (!shown) {
            state.SkipWithError(("the layer did not show: " + error).c_str());
            break;
        }
        benchmark::DoNotOptimize(frame.pixels);
    }
    const double frames = static_cast<double>(state.iterations());
    if (frames > 0) {
        state.counters["own_cpu_us"] = (OwnCpuMicros() - ownBefore) / frames;
        state.counters["mutter_cpu_us"] = (CpuMicrosOf("mutter", mutter) - mutterBefore) / frames;
        state.counters["pipewire_cpu_us"] =
            (CpuMicrosOf("pipewire", pipewire) - pipewireBefore) / frames;
    }
}

BENCHMARK(BM_GnomeFrame)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
