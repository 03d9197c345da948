// A long capture run with short waits: every frame numbered and complete, and the program's
// resources flat while it runs (resident memory, open descriptors, shared-memory segments, its
// X resources). 300 layers by default; bench/long_run.sh runs 10,050 and prints the figures.
//
// LC_LONG_RUN_LAYERS  layers of the sample target (default 300)
// LC_LONG_RUN_PAUSE   a fixed pause in ms for the program. It has to cover the target's
//                     reaction to Page Down, or the run ends early as designed: the sample
//                     target reacts within a few ms when idle, but on a machine busy with other
//                     tests it was seen to miss 60 ms. Without it the run takes auto pause,
//                     which waits for the reaction (2 s at most), so that a busy machine cannot
//                     end it early.
#include <sys/types.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "RunFixture.h"

namespace e2e {
namespace {

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

// What one X client holds, as xrestop counts it.
using XCounts = std::map<std::string, long>;

// Every client of the display by its resource base, with its counts; nothing when xrestop is
// missing or fails. xrestop's own connection is left out: its base is free again once it
// ends, and the next client to connect may get it.
std::optional<std::map<std::string, XCounts>> XClients(const std::string& display) {
    const std::string command = "xrestop -d " + display + " -b -m 1 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return std::nullopt;
    }
    std::map<std::string, XCounts> clients;
    std::string base;
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        text += buffer;
    }
    if (pclose(pipe.release()) != 0) {
        return std::nullopt;
    }
    std::istringstream lines(text);
    bool own = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t colon = line.find(':');
        if (!line.empty() && line[0] != '\t') { // "3 - name ( PID: 123 ):"
            own = line.find(" - xrestop ( PID") != std::string::npos;
            base.clear();
            continue;
        }
        if (own || colon == std::string::npos) {
            continue;
        }
        std::string key = line.substr(1, colon - 1);
        while (!key.empty() && key.back() == ' ') {
            key.pop_back();
        }
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(" ~"));
        if (key == "res_base") {
            base = value;
        } else if (!base.empty()) {
            clients[base][key] = std::strtol(value.c_str(), nullptr, 10);
        }
    }
    return clients;
}

// The program's figures at one moment.
struct Sample {
    int frame = 0;
    long rssKiB = 0;
    int fds = 0;
    int shmSegments = 0;
    XCounts x; // summed over the program's connections; empty without xrestop
};

long RssKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

int OpenFds(pid_t pid) {
    std::error_code error;
    int count = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        ++count;
    }
    return count;
}

// System V segments the process created (they stay listed while attached, even once marked
// for removal).
int ShmSegments(pid_t pid) {
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    std::getline(table, line); // heading
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key = 0, id = 0, perms = 0, size = 0, creator = 0;
        fields >> key >> id >> perms >> size >> creator;
        count += creator == pid ? 1 : 0;
    }
    return count;
}

std::string Describe(const Sample& s) {
    std::ostringstream out;
    out << "frame " << s.frame << ": RSS " << s.rssKiB << " KiB, " << s.fds << " fds, "
        << s.shmSegments << " shm segments";
    for (const char* key : {"windows", "pixmaps", "GCs", "fonts", "pictures", "cursors"}) {
        if (const auto it = s.x.find(key); it != s.x.end()) {
            out << ", " << it->second << " " << key;
        }
    }
    if (const auto it = s.x.find("total bytes"); it != s.x.end()) {
        out << ", X total " << it->second << " bytes";
    }
    return out.str();
}

class LongRunTest : public RunTest {
protected:
    // The program's X connections: the clients that came with it.
    XCounts ProgramXCounts() {
        XCounts sum;
        const auto clients = XClients(session.Server().DisplayName());
        if (!clients) {
            return sum;
        }
        for (const auto& [base, counts] : *clients) {
            if (!before.contains(base) && counts.contains("windows")) {
                for (const auto& [key, value] : counts) {
                    sum[key] += value;
                }
            }
        }
        return sum;
    }

    Sample Take(int frame) {
        const pid_t pid = session.Process().Pid();
        return {frame, RssKiB(pid), OpenFds(pid), ShmSegments(pid), ProgramXCounts()};
    }

    // Clients of the display before the program started (the window manager, the target, the
    // test's own connection).
    std::map<std::string, XCounts> before;
};

// The frame number in a "saved: ...layerNNNN.bmp" caption; 0 for any other.
int FrameOf(const std::string& caption) {
    const std::size_t at = caption.rfind("layer");
    if (caption.rfind("saved: ", 0) != 0 || at == std::string::npos) {
        return 0;
    }
    return std::atoi(caption.c_str() + at + 5);
}

TEST_F(LongRunTest, EveryFrameNumberedAndCompleteWithResourcesFlat) {
    const int layers = EnvInt("LC_LONG_RUN_LAYERS", 300);
    const bool autoPause = EnvInt("LC_LONG_RUN_PAUSE", -1) < 0;
    const int pause = autoPause ? 2000 : EnvInt("LC_LONG_RUN_PAUSE", 60);
    // Samples from a tenth of the run (at most from frame 1000: start-up is done by then),
    // every tenth after.
    const int every = std::max(1, std::min(1000, layers / 10));
    ASSERT_GE(layers, 2 * every);

    ASSERT_NO_FATAL_FAILURE(StartTarget({"--layers", std::to_string(layers)}));
    AppSettings settings = GrabClientArea({}, 20, 20, 32, 32);
    settings.imgType = 1;
    settings.pause = pause;
    settings.autoPause = autoPause ? 1 : 0;
    const std::string dir = MakeFramesDir();
    settings.imgBase = dir + "/layer";
    before = XClients(session.Server().DisplayName()).value_or(decltype(before){});
    if (before.empty()) {
        std::printf("no xrestop: X resources are not watched\n");
    }
    ASSERT_NO_FATAL_FAILURE(Launch(settings));

    StartRun();
    std::vector<Sample> samples;
    int frame = 0;
    const auto started = std::chrono::steady_clock::now();
    const bool ended = session.WaitFor(
        [&] {
            const std::string caption = session.Caption();
            frame = std::max(frame, FrameOf(caption));
            if (frame >= every * static_cast<int>(samples.size() + 1)) {
                samples.push_back(Take(frame));
                std::printf("%s\n", Describe(samples.back()).c_str());
                std::fflush(stdout);
            }
            return frame > 0 &&
                   (caption == AppSession::kTitle || caption.rfind("save failed: ", 0) == 0);
        },
        std::chrono::milliseconds(layers * (pause + 50) + 20000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(ended) << "the run did not end; at frame " << frame;
    samples.push_back(Take(frame));
    std::printf("end, idle: %s\n", Describe(samples.back()).c_str());
    std::printf("%d layers at %s of %d ms: %.1f s, %.1f frames/s\n", layers,
                autoPause ? "auto pause, a longest wait" : "a pause", pause, seconds,
                layers / seconds);
    EXPECT_EQ(session.Caption(), AppSession::kTitle);

    // 0001 to the last, five digits from 10000 on, each complete and showing its own layer.
    const std::vector<std::string> names = FrameNames("layer", 1, layers, ".bmp");
    std::vector<std::string> sorted = names; // as EntriesOf lists them: layer10000 < layer1001
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(EntriesOf(dir), sorted) << "saved " << EntriesOf(dir).size() << " of " << layers;
    int wrong = 0;
    for (int n = 1; n <= layers; ++n) {
        const auto shown = FrameShowsLayer(dir + "/" + names[n - 1], n - 1, 32, 32);
        if (!shown && wrong++ < 5) {
            ADD_FAILURE() << shown.message();
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(PageDownsReceived(), layers);

    // Flat from the first sample to the end: the same descriptors and segments, never more X
    // resources (the run lets the target's pixmap go when it ends, so the samples taken after
    // the end hold fewer), and memory within what the allocator may keep at hand. A sanitizer build
    // holds freed blocks back on purpose, so its memory grows without a leak.
    const bool plainBuild = std::getenv("LC_APP_UNDER_TEST") == nullptr;
    ASSERT_GE(samples.size(), 2u);
    const Sample& first = samples.front();
    for (const Sample& later : samples) {
        EXPECT_EQ(later.fds, first.fds) << Describe(later);
        EXPECT_EQ(later.shmSegments, first.shmSegments) << Describe(later);
        for (const char* key :
             {"windows", "pixmaps", "GCs", "fonts", "pictures", "cursors", "pixmap bytes"}) {
            if (first.x.contains(key)) {
                EXPECT_LE(later.x.at(key), first.x.at(key)) << key << " at " << Describe(later);
            }
        }
        if (plainBuild) {
            EXPECT_LE(later.rssKiB - first.rssKiB, 512) << Describe(later);
        }
    }
}

} // namespace
} // namespace e2e
