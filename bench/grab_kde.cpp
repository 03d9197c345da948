// CPU time per frame of the KDE face's grab (KWin's ScreenShot2) against the X11 face's
// (MIT-SHM), in one sitting: a 1280 x 720 rectangle of the sample target, on a headless KWin
// (the Wayland sample target) and on Xvfb (the X11 one). Counters, per frame: our process's CPU
// time (own_cpu_ms), the display server's (server_cpu_ms: KWin, which renders and copies the
// window, or Xvfb) and both (cpu_ms). Wall time is beside the point: KWin takes a capture at its
// next repaint.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KWinSession.h"
#include "ProcessCpu.h"
#include "SampleTargetProcess.h"
#include "TempDir.h"
#include "XServer.h"
#include "desktop/kde/KdeDesktop.h"
#include "desktop/x11/X11Desktop.h"
#include "ui/fltk/FltkConnectionPump.h"
#include "ui/fltk/FltkUi.h"

namespace {
constexpr int kW = 1280;
constexpr int kH = 720;

double OwnCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The Xvfb this process started (it is told its display through a pipe, not its command line).
int XvfbPid() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream status(entry.path() / "status");
        bool xvfb = false;
        int parent = 0;
        for (std::string line; std::getline(status, line);) {
            xvfb = xvfb || line == "Name:\tXvfb";
            if (line.rfind("PPid:", 0) == 0) {
                parent = std::stoi(line.substr(5));
            }
        }
        if (xvfb && parent == getpid()) {
            return std::stoi(entry.path().filename().string());
        }
    }
    return 0;
}

std::string BuildDir() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

const std::vector<std::string> kTargetArgs = {
    "--size", std::to_string(kW) + "x" + std::to_string(kH), "--pos", "0,0"};

// Grabs the whole target again and again; the counters per frame.
void Measure(benchmark::State& state, IDesktop& desktop, WindowId window, int serverPid) {
    ScreenBitmap frame;
    std::string error;
    const double own = OwnCpuMs();
    const double server = ScheduledMs(serverPid);
    for (auto _ : state) {
        if (!desktop.GrabWindowPixels(window, 0, 0, kW, kH, frame, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(frame.pixels);
    }
    const double frames = static_cast<double>(state.iterations());
    const double ownMs = (OwnCpuMs() - own) / frames;
    const double serverMs = (ScheduledMs(serverPid) - server) / frames;
    state.counters["own_cpu_ms"] = ownMs;
    state.counters["server_cpu_ms"] = serverMs;
    state.counters["cpu_ms"] = ownMs + serverMs;
}

void BM_X11Grab(benchmark::State& state) {
    XServer::Options options;
    options.width = 1920;
    options.height = 1080;
    options.windowManager = false;
    XServer server(options);
    if (!server.Error().empty()) {
        state.SkipWithError(server.Error().c_str());
        return;
    }
    setenv("DISPLAY", server.DisplayName().c_str(), 1);
    const TempDir folder;
    SampleTargetProcess target(BuildDir() + "/sample-target", server.DisplayEnv(),
                               folder / "target.log", kTargetArgs);
    FltkUi ui;
    X11Desktop desktop(&FltkConnectionPump::Start,
                       [&ui](WindowId window) { return ui.IsOwnWindow(window); });
    std::string error;
    if (!target.WaitReady() || !ui.Open(error) || !desktop.Open(error)) {
        state.SkipWithError(("X11: " + error).c_str());
        return;
    }
    Measure(state, desktop, target.Window(), XvfbPid());
    unsetenv("DISPLAY");
}

void BM_KdeGrab(benchmark::State& state) {
    if (const std::string why = KWinSession::Unavailable(); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    KWinSession::Options options;
    options.width = 1920;
    options.height = 1080;
    KWinSession kwin(options);
    if (!kwin.Error().empty()) {
        state.SkipWithError(kwin.Error().c_str());
        return;
    }
    kwin.EnterHere();
    const TempDir folder;
    SampleTargetProcess::Launch launch;
    launch.environment = kwin.Environment();
    SampleTargetProcess target(BuildDir() + "/sample-target-wayland",
                               "LC_UNUSED=", folder / "target.log", kTargetArgs, launch);
    KdeDesktop desktop([](int, std::function<void()>) { return std::shared_ptr<void>(); },
                       [](std::uint64_t) { return false; });
    std::string error;
    if (!target.WaitReady() || !desktop.Open(error)) {
        state.SkipWithError(("KDE: " + error).c_str());
        return;
    }
    WindowId window = kNoWindow;
    for (int i = 0; i < 250 && window == kNoWindow; ++i) {
        window = desktop.GetForegroundWindow();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Measure(state, desktop, window, kwin.KWinPid());
}
} // namespace

BENCHMARK(BM_X11Grab)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_KdeGrab)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
