// Figures of the whole program, run as a user runs it (its own Xvfb 2000x1200x24 with openbox,
// the built layercopier and sample-target from this binary's folder):
//   - LaunchToWindow: from starting the process to its main window being viewable;
//   - Idle / WaitingForTarget: resident memory, and CPU time used over 10 s with nothing to do,
//     and while Start! polls for a target once a second (goal: none): user + system time in
//     clock ticks (cpu_ms_per_10s) and, to the nanosecond, time on the CPU (on_cpu_ms_per_10s);
//   - Run: 500-layer runs at the shortest pause the sample target keeps up with (no step reads
//     the title before the target has reacted to the Page Down); the time column is the wall
//     time from one frame to the next, step_ms what a frame costs beyond the pause (title read,
//     grab, encode, file, key, timer); compare it with BM_Minimum* of bench_grab_x11, the bare
//     grab + save of the same size;
//   - MemoryAfter1000Frames: resident memory after 1000 frames at 384x288, one process;
//   - AutoPauseRun: 200-layer runs at 384x288 (BMP) over a target that draws each layer
//     draw_delay ms after its title, with auto pause on (m_nPause 2000, the longest wait) or
//     the fixed default pause of 500 ms. Medians of the repeats: the wall time per layer
//     (frame to frame; compare it with draw_delay plus BM_MinimumShmBmp of bench_grab_x11),
//     the program's CPU per frame (in clock ticks, and to the nanosecond: timers that fire on
//     the tick make tick counts too high), the last wait (last frame to the run's end: nothing
//     changes after the last layer, so auto pause waits the whole pause), and stale frames
//     (frames that do not show their own layer, told by the sample target's pixels).
// Wall-clock times: the X server does part of the work in another process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppSession.h"
#include "ProcessCpu.h"
#include "tools/SampleTargetLayout.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kScreenW = 2000;
constexpr int kScreenH = 1200;
constexpr int kImgTypeBmp = 1;
constexpr int kImgTypeJpg = 2;

std::string OwnFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

XServer::Options Screen() {
    XServer::Options options;
    options.width = kScreenW;
    options.height = kScreenH;
    options.depth = 24;
    return options;
}

// Resident set size in KiB, from /proc/<pid>/status.
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// User + system CPU time of a process, in milliseconds, from /proc/<pid>/stat.
double CpuMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks) start at its closing bracket.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
            break;
        }
    }
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One session: the X server, the program's folder, a sample target and the program.
class Bench {
public:
    explicit Bench(benchmark::State& state) : m_state(state), m_session(OwnFolder(), Screen()) {
        if (!m_session.Error().empty()) {
            Fail(m_session.Error());
        }
    }

    bool Ok() const { return m_ok; }
    AppSession& Session() { return m_session; }

    void Fail(const std::string& why) {
        if (m_ok) {
            m_state.SkipWithError(why.c_str());
        }
        m_ok = false;
    }

    // A target of `layers` layers whose client area is w x h, at the top-left corner.
    bool StartTarget(int layers, int w, int h, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--layers", std::to_string(layers),
                                         "--pos",    "0,0",
                                         "--size",   std::to_string(w) + "x" + std::to_string(h)};
        args.insert(args.end(), more.begin(), more.end());
        m_target = m_session.StartTarget(args);
        if (!m_target) {
            Fail("sample-target did not come up");
            return false;
        }
        const auto client = m_session.User().GeometryOf(m_target->Window());
        const auto frame = m_session.User().FrameGeometryOf(m_target->Window());
        if (!client || !frame) {
            Fail("no geometry for the sample target");
            return false;
        }
        m_client = *client;
        m_offsetX = client->x - frame->x;
        m_offsetY = client->y - frame->y;
        m_layers = layers;
        return true;
    }

    // Starts the program with the target's client area as the rectangle, below the target.
    bool Launch(int imgType, int pause, int autoPause = 0) {
        m_frames = m_session.Folder() / "frames";
        std::filesystem::create_directories(m_frames);
        AppSettings settings;
        settings.imgType = imgType;
        settings.pause = pause;
        settings.x = m_offsetX;
        settings.y = m_offsetY;
        settings.w = m_client.w;
        settings.h = m_client.h;
        settings.imgBase = m_frames + "/layer";
        settings.dlgX = 300;
        settings.dlgY = kScreenH - 60;
        settings.autoPause = autoPause;
        m_extension = imgType == kImgTypeJpg ? ".jpg" : ".bmp";
        m_session.WriteConfig(settings.Text());
        if (!m_session.Launch()) {
            Fail(m_session.LaunchError());
            return false;
        }
        return true;
    }

    // Starts the program with the default settings (the config file write is some 0.1 ms).
    bool LaunchPlain() {
        AppSettings settings;
        settings.imgBase = m_session.Folder() / "frames";
        m_session.WriteConfig(settings.Text());
        if (!m_session.Launch()) {
            Fail(m_session.LaunchError());
            return false;
        }
        return true;
    }

    void ClickStart() {
        // "Start!" is the wide button on the left, below the 21-pixel caption.
        m_session.ClickMain(60, 32);
    }

    struct Run {
        int frames = 0;
        // When the first and the last frame file were written: the program's own pace.
        std::filesystem::file_time_type first = std::filesystem::file_time_type::max();
        std::filesystem::file_time_type last = std::filesystem::file_time_type::min();
        double cpuMs = 0;   // the program's, over the whole run
        double onCpuMs = 0; // the same to the nanosecond (ScheduledMs)
        // When the run was seen to end, on the files' clock.
        std::filesystem::file_time_type end = std::filesystem::file_time_type::min();
        // BMP frames that do not show their own layer.
        int stale = 0;

        // Wall time from one frame to the next.
        double SecondsPerFrame() const {
            return frames > 1 ? std::chrono::duration<double>(last - first).count() / (frames - 1)
                              : 0;
        }
    };

    // Start!, a click onto the target, then the whole run. Frames are removed as they land
    // (a frame has its name only once it is complete), so that large runs fit anywhere.
    Run CaptureRun() {
        Run run;
        const pid_t pid = m_session.Process().Pid();
        const double cpuBefore = CpuMs(pid);
        const double onCpuBefore = ScheduledMs(pid);
        const std::size_t captionsBefore = m_session.Captions().size();
        const auto started = [&] { return m_session.Captions().size() > captionsBefore; };
        const auto clickTarget = [&] {
            m_session.User().ClickAt(m_client.x + m_client.w / 2, m_client.y + m_client.h / 2);
        };
        ClickStart();
        clickTarget();
        // Seen once in many runs on a busy machine: the target did not become the foreground
        // window. A second click, as a user would give, is no part of what is measured.
        if (!m_session.WaitFor(started, 4s)) {
            clickTarget();
            if (!m_session.WaitFor(started, 6s)) {
                const auto lines = m_target->LogLines();
                Fail("the run did not start; the target logged \"" +
                     (lines.empty() ? std::string() : lines.back()) + "\"");
                return run;
            }
        }
        const auto limit = std::chrono::milliseconds(m_layers * 500 + 10000);
        const bool ended = m_session.WaitFor(
            [&] {
                RemoveFrames(run);
                const std::string caption = m_session.Caption();
                return caption == AppSession::kTitle || caption.rfind("save failed: ", 0) == 0;
            },
            limit);
        run.end = std::filesystem::file_time_type::clock::now();
        RemoveFrames(run);
        run.cpuMs = CpuMs(pid) - cpuBefore;
        run.onCpuMs = ScheduledMs(pid) - onCpuBefore;
        if (!ended) {
            Fail("the run did not end");
        } else if (m_session.Caption() != AppSession::kTitle) {
            Fail("the run ended with \"" + m_session.Caption() + "\"");
        }
        return run;
    }

    void Quit() {
        m_session.Process().Signal(SIGTERM);
        m_session.WaitExit(5s);
    }

    int Layers() const { return m_layers; }

private:
    // Whether a BMP frame (32 bits per pixel, bottom row first, the target's whole client area)
    // shows the layer: its corners and the middle of the layer's marker box.
    bool ShowsLayer(const std::string& path, int layer) const {
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        const int w = m_client.w;
        const int h = m_client.h;
        const std::size_t offset = 54;
        if (bytes.size() < offset + static_cast<std::size_t>(w) * h * 4) {
            return false;
        }
        const sample_target::Box box = sample_target::MarkerBox(layer, w, h);
        const int points[][2] = {
            {0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {box.x + box.w / 2, box.y + box.h / 2}};
        for (const auto& [x, y] : points) {
            const sample_target::Rgb want = box.Contains(x, y) ? sample_target::MarkerColour(layer)
                                                               : sample_target::LayerColour(layer);
            const std::size_t at = offset + (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
            const auto byte = [&](int i) { return static_cast<unsigned char>(bytes[at + i]); };
            if (byte(2) != want.r || byte(1) != want.g || byte(0) != want.b) {
                return false;
            }
        }
        return true;
    }

    // Counts and removes every finished frame, noting when it was written and, for BMP,
    // whether it shows its own layer.
    void RemoveFrames(Run& run) {
        static const std::regex kFrame(R"(layer(\d{4,})\.(bmp|jpg))");
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_frames, error)) {
            std::smatch match;
            const std::string name = entry.path().filename().string();
            if (!std::regex_match(name, match, kFrame)) {
                continue;
            }
            if (m_extension == ".bmp" && !ShowsLayer(entry.path(), std::stoi(match[1]) - 1)) {
                ++run.stale;
            }
            const auto written = entry.last_write_time(error);
            if (!error && std::filesystem::remove(entry.path(), error)) {
                ++run.frames;
                run.first = std::min(run.first, written);
                run.last = std::max(run.last, written);
            }
        }
    }

    benchmark::State& m_state;
    AppSession m_session;
    bool m_ok = true;
    std::unique_ptr<SampleTargetProcess> m_target;
    DesktopUser::Geometry m_client;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_layers = 0;
    std::string m_frames;
    std::string m_extension;
};

void BM_LaunchToWindow(benchmark::State& state) {
    Bench bench(state);
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!bench.Ok() || !bench.LaunchPlain()) {
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        bench.Quit();
    }
}

// Resident memory and the CPU used over 10 s: with nothing to do, or (waiting) after Start!
// while the program polls for a target that never comes (it finds itself in the foreground).
void IdleFigures(benchmark::State& state, bool waiting) {
    Bench bench(state);
    for (auto _ : state) {
        if (!bench.Ok() || !bench.LaunchPlain()) {
            break;
        }
        if (waiting) {
            bench.ClickStart();
        }
        // Past start-up and the first poll.
        std::this_thread::sleep_for(1500ms);
        const pid_t pid = bench.Session().Process().Pid();
        const double before = CpuMs(pid);
        const double scheduledBefore = ScheduledMs(pid);
        std::this_thread::sleep_for(10s);
        state.counters["cpu_ms_per_10s"] = CpuMs(pid) - before;
        state.counters["on_cpu_ms_per_10s"] = ScheduledMs(pid) - scheduledBefore;
        state.counters["rss_kib"] = static_cast<double>(ResidentKiB(pid));
        if (waiting && bench.Session().Caption() != AppSession::kTitle) {
            bench.Fail("the wait took a target: " + bench.Session().Caption());
        }
        bench.Quit();
    }
}

void BM_Idle(benchmark::State& state) {
    IdleFigures(state, false);
}

void BM_WaitingForTarget(benchmark::State& state) {
    IdleFigures(state, true);
}

// A 500-layer run at the shortest pause the target keeps up with: pauses are tried from 0 ms
// up, and the first at which three runs in a row save all 500 frames is taken (a pause too
// short ends a run early: a step reads the title before the target has changed it). The time
// is the wall time from one frame to the next, averaged over those three runs.
void BM_Run(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const int type = static_cast<int>(state.range(2));
    constexpr int kRuns = 3;
    Bench bench(state);
    if (!bench.Ok() || !bench.StartTarget(500, w, h)) {
        return;
    }
    for (auto _ : state) {
        int earlyEnds = 0;
        for (const int pause : {0, 1, 2, 3, 5, 8, 12, 20, 30, 50, 80, 120, 200}) {
            std::vector<Bench::Run> runs;
            long rss = 0;
            while (static_cast<int>(runs.size()) < kRuns && bench.Launch(type, pause)) {
                const Bench::Run run = bench.CaptureRun();
                rss = ResidentKiB(bench.Session().Process().Pid());
                bench.Quit();
                if (!bench.Ok()) {
                    return;
                }
                if (run.frames != bench.Layers()) {
                    ++earlyEnds;
                    break;
                }
                runs.push_back(run);
            }
            if (!bench.Ok()) {
                return;
            }
            if (static_cast<int>(runs.size()) < kRuns) {
                continue;
            }
            double seconds = 0, cpuMs = 0;
            for (const Bench::Run& run : runs) {
                seconds += run.SecondsPerFrame() / kRuns;
                cpuMs += run.cpuMs / run.frames / kRuns;
            }
            state.SetIterationTime(seconds);
            state.counters["pause_ms"] = pause;
            state.counters["step_ms"] = seconds * 1000 - pause;
            state.counters["app_cpu_ms"] = cpuMs;
            state.counters["rss_kib"] = static_cast<double>(rss);
            state.counters["early_ends"] = earlyEnds;
            break;
        }
        if (state.counters.find("pause_ms") == state.counters.end()) {
            bench.Fail("no pause up to 200 ms kept up");
        }
    }
}

// Runs over a 1000-layer target in one process until 1000 frames are saved (a run that a busy
// machine ends early is followed by another, from frame 1 again).
void BM_MemoryAfter1000Frames(benchmark::State& state) {
    constexpr int kFrames = 1000;
    Bench bench(state);
    if (!bench.Ok() || !bench.StartTarget(kFrames, 384, 288)) {
        return;
    }
    for (auto _ : state) {
        if (!bench.Launch(kImgTypeJpg, 5)) {
            break;
        }
        const pid_t pid = bench.Session().Process().Pid();
        state.counters["rss_before_kib"] = static_cast<double>(ResidentKiB(pid));
        int frames = 0;
        for (int runs = 0; frames < kFrames && runs < 20 && bench.Ok(); ++runs) {
            frames += bench.CaptureRun().frames;
        }
        state.counters["rss_after_kib"] = static_cast<double>(ResidentKiB(pid));
        state.counters["frames"] = frames;
        bench.Quit();
        if (frames < kFrames) {
            bench.Fail("only " + std::to_string(frames) + " frames");
        }
    }
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_AutoPauseRun(benchmark::State& state) {
    const int drawDelay = static_cast<int>(state.range(0));
    const bool autoPause = state.range(1) != 0;
    const int repeats = static_cast<int>(state.range(2));
    constexpr int kLayers = 200;
    Bench bench(state);
    if (!bench.Ok() ||
        !bench.StartTarget(kLayers, 384, 288, {"--draw-delay", std::to_string(drawDelay)})) {
        return;
    }
    for (auto _ : state) {
        std::vector<double> perLayerMs, cpuMs, onCpuMs, lastWaitMs, stale, frames;
        for (int i = 0; i < repeats && bench.Launch(kImgTypeBmp, autoPause ? 2000 : 500, autoPause);
             ++i) {
            const Bench::Run run = bench.CaptureRun();
            bench.Quit();
            if (!bench.Ok()) {
                return;
            }
            perLayerMs.push_back(run.SecondsPerFrame() * 1000);
            cpuMs.push_back(run.cpuMs / std::max(run.frames, 1));
            onCpuMs.push_back(run.onCpuMs / std::max(run.frames, 1));
            lastWaitMs.push_back(
                std::chrono::duration<double, std::milli>(run.end - run.last).count());
            stale.push_back(run.stale);
            frames.push_back(run.frames);
        }
        state.SetIterationTime(Median(perLayerMs) / 1000);
        state.counters["draw_delay_ms"] = drawDelay;
        state.counters["per_layer_ms"] = Median(perLayerMs);
        state.counters["app_cpu_ms"] = Median(cpuMs);
        state.counters["app_on_cpu_ms"] = Median(onCpuMs);
        state.counters["last_wait_ms"] = Median(lastWaitMs);
        state.counters["stale_max"] = *std::max_element(stale.begin(), stale.end());
        state.counters["frames_min"] = *std::min_element(frames.begin(), frames.end());
    }
}

BENCHMARK(BM_LaunchToWindow)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Idle)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaitingForTarget)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Run)
    ->Args({384, 288, kImgTypeBmp})
    ->Args({384, 288, kImgTypeJpg})
    ->Args({1280, 720, kImgTypeJpg})
    ->Args({1920, 1080, kImgTypeBmp})
    ->Args({1920, 1080, kImgTypeJpg})
    ->ArgNames({"w", "h", "type"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAfter1000Frames)->Iterations(1)->Unit(benchmark::kMillisecond);
// Auto pause with three repeats (medians); the fixed default pause once, for comparison.
BENCHMARK(BM_AutoPauseRun)
    ->Args({0, 1, 3})
    ->Args({30, 1, 3})
    ->Args({200, 1, 3})
    ->Args({0, 0, 1})
    ->Args({30, 0, 1})
    ->Args({200, 0, 1})
    ->ArgNames({"draw_delay", "auto", "repeats"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
