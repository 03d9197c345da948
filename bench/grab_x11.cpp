// Time per frame of GrabWindowRegion over the real X11 backend, beside the least the same work
// can cost: one MIT-SHM grab plus one write() of a BMP, or plus a plain libjpeg encode into
// memory with the same settings. XGetImage alone shows what shared memory saves.
//
// Starts its own Xvfb at 1920x1080x24 (no window manager) and a window filled with a picture
// that costs what a real frame costs to encode. Wall-clock time: the X server does half of the
// work in another process.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <sys/shm.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SettingsFormat.h"
#include "XServer.h"
#include "app/CaptureApp.h"
#include "desktop/Desktop.h"
#include "desktop/x11/X11Desktop.h"
#include "desktop/x11/X11FramePixmap.h"
#include "desktop/x11/X11ScreenGrabber.h"
#include "imaging/GrabWindowRegion.h"
#include "ui/fltk/FltkConnectionPump.h"
#include "ui/fltk/FltkUi.h"

namespace {

constexpr int kScreenW = 1920;
constexpr int kScreenH = 1080;

// The X server, a window showing the picture, and the backend, made once for all benchmarks.
class Environment {
public:
    Environment() {
        XServer::Options options;
        options.width = kScreenW;
        options.height = kScreenH;
        options.depth = 24;
        options.windowManager = false;
        m_server = std::make_unique<XServer>(options);
        if (!m_server->Error().empty()) {
            m_error = m_server->Error();
            return;
        }
        setenv("DISPLAY", m_server->DisplayName().c_str(), 1);
        m_display = XOpenDisplay(m_server->DisplayName().c_str());
        if (m_display == nullptr) {
            m_error = "cannot open the display";
            return;
        }
        ShowPicture();
        if (!m_ui.Open(m_error) || !m_desktop.Open(m_error)) {
            return;
        }
        SetUi(&m_ui);
        SetDesktop(&m_desktop);
        char pattern[] = "/tmp/bench-grab-x11-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            m_error = "cannot make a temporary folder";
            return;
        }
        m_dir = pattern;
    }

    ~Environment() {
        if (!m_dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    const std::string& Error() const { return m_error; }
    Display* XDisplay() const { return m_display; }
    Window Target() const { return m_window; }
    std::string Path(const char* name) const { return m_dir + "/" + name; }

private:
    // Smooth gradients with some noise: close to what a rendered preview costs to encode.
    void ShowPicture() {
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, kScreenW,
                                       kScreenH, 0, 0, 0);
        XSelectInput(m_display, m_window, ExposureMask);
        XMapWindow(m_display, m_window);
        XEvent event;
        do {
            XNextEvent(m_display, &event);
        } while (event.type != Expose);
        XImage* image = XCreateImage(m_display, DefaultVisual(m_display, 0), 24, ZPixmap, 0,
                                     nullptr, kScreenW, kScreenH, 32, 0);
        std::vector<char> pixels(static_cast<std::size_t>(image->bytes_per_line) * kScreenH);
        image->data = pixels.data();
        unsigned seed = 12345;
        for (int y = 0; y < kScreenH; ++y) {
            for (int x = 0; x < kScreenW; ++x) {
                seed = seed * 1103515245 + 12345;
                const unsigned noise = (seed >> 16) & 15;
                const unsigned r = (x * 255 / kScreenW + noise) & 255;
                const unsigned g = (y * 255 / kScreenH + noise) & 255;
                const unsigned b = ((x ^ y) + noise) & 255;
                XPutPixel(image, x, y, (r << 16) | (g << 8) | b);
            }
        }
        GC gc = XCreateGC(m_display, m_window, 0, nullptr);
        XPutImage(m_display, m_window, gc, image, 0, 0, 0, 0, kScreenW, kScreenH);
        XFreeGC(m_display, gc);
        XSync(m_display, False);
        image->data = nullptr;
        XDestroyImage(image);
    }

    std::unique_ptr<XServer> m_server;
    Display* m_display = nullptr;
    Window m_window = None;
    FltkUi m_ui;
    X11Desktop m_desktop{&FltkConnectionPump::Start,
                         [this](WindowId window) { return m_ui.IsOwnWindow(window); }};
    std::string m_dir;
    std::string m_error;
};

Environment& Env() {
    static Environment environment;
    return environment;
}

bool Ready(benchmark::State& state) {
    if (!Env().Error().empty()) {
        state.SkipWithError(Env().Error().c_str());
        return false;
    }
    return true;
}

// One shared-memory image of w x h, made once per benchmark, as the backend keeps its own.
class ShmImage {
public:
    ShmImage(Display* display, int w, int h) : m_display(display) {
        m_image = XShmCreateImage(display, DefaultVisual(display, 0), 24, ZPixmap, nullptr, &m_info,
                                  w, h);
        if (m_image == nullptr) {
            return;
        }
        m_info.shmid = shmget(IPC_PRIVATE, m_image->bytes_per_line * h, IPC_CREAT | 0600);
        if (m_info.shmid < 0) {
            return;
        }
        void* address = shmat(m_info.shmid, nullptr, 0);
        shmctl(m_info.shmid, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1)) {
            return;
        }
        m_info.shmaddr = m_image->data = static_cast<char*>(address);
        m_info.readOnly = False;
        m_attached = XShmAttach(display, &m_info) != 0;
        XSync(display, False);
    }
    ~ShmImage() {
        if (m_attached) {
            XShmDetach(m_display, &m_info);
            XSync(m_display, False);
        }
        if (m_info.shmaddr != nullptr) {
            shmdt(m_info.shmaddr);
        }
        if (m_image != nullptr) {
            m_image->data = nullptr;
            XDestroyImage(m_image);
        }
    }
    bool Ok() const { return m_attached; }
    XImage* Grab(Window window) {
        XShmGetImage(m_display, window, m_image, 0, 0, AllPlanes);
        return m_image;
    }

private:
    Display* m_display;
    XShmSegmentInfo m_info{};
    XImage* m_image = nullptr;
    bool m_attached = false;
};

// A new file name for every frame, as in a capture run (frames are numbered; replacing old
// files is the rare case). Files are removed now and then outside the timing.
class FrameFiles {
public:
    FrameFiles(benchmark::State& state, const char* extension)
        : m_state(state), m_extension(extension) {}
    ~FrameFiles() { RemoveAll(); }

    std::string Next() {
        if (m_count == kKeep) {
            m_state.PauseTiming();
            RemoveAll();
            m_state.ResumeTiming();
        }
        char name[32];
        std::snprintf(name, sizeof name, "frame%04d%s", m_count++, m_extension);
        return Env().Path(name);
    }

private:
    static constexpr int kKeep = 32;
    void RemoveAll() {
        for (int i = 0; i < m_count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "frame%04d%s", i, m_extension);
            std::remove(Env().Path(name).c_str());
        }
        m_count = 0;
    }

    benchmark::State& m_state;
    const char* m_extension;
    int m_count = 0;
};

// The benchmark's w x h shared-memory image; null (and the benchmark skipped) without one.
std::unique_ptr<ShmImage> ShmFor(benchmark::State& state) {
    if (!Ready(state)) {
        return nullptr;
    }
    auto shm = std::make_unique<ShmImage>(Env().XDisplay(), static_cast<int>(state.range(0)),
                                          static_cast<int>(state.range(1)));
    if (!shm->Ok()) {
        state.SkipWithError("no shared memory");
        return nullptr;
    }
    return shm;
}

void BM_GrabWindowRegion(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    const bool jpeg = state.range(2) == IMAGE_TYPE_JPG;
    CaptureApp().m_nImgType = jpeg ? IMAGE_TYPE_JPG : IMAGE_TYPE_BMP;
    CaptureApp().m_nJpgQuality = 100;
    FrameFiles files(state, jpeg ? ".jpg" : ".bmp");
    std::string reason;
    for (auto _ : state) {
        const std::string path = files.Next();
        if (GrabWindowRegion(Desktop(), path.c_str(), Env().Target(), 0, 0, w, h, SettingsFormat(),
                             reason) != 1) {
            state.SkipWithError(reason.c_str());
            break;
        }
    }
}

// The least a BMP frame costs: one shared-memory grab and one write() of a top-down 32-bit
// BMP straight from the shared memory.
void BM_MinimumShmBmp(benchmark::State& state) {
    const auto shm = ShmFor(state);
    if (!shm) {
        return;
    }
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    FrameFiles files(state, ".bmp");
    unsigned char header[54] = {'B', 'M'};
    const auto put32 = [&header](int at, std::uint32_t v) { std::memcpy(header + at, &v, 4); };
    put32(2, 54 + w * h * 4);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, static_cast<std::uint32_t>(-h));
    header[26] = 1;
    header[28] = 32;
    for (auto _ : state) {
        const std::string path = files.Next();
        XImage* image = shm->Grab(Env().Target());
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        iovec parts[2] = {{header, sizeof header},
                          {image->data, static_cast<std::size_t>(w) * h * 4}};
        if (fd < 0 || writev(fd, parts, 2) < 0) {
            state.SkipWithError("write failed");
        }
        close(fd);
    }
}

// The least a JPEG frame costs: one shared-memory grab and libjpeg encoding the shared memory
// into memory with the writer's settings.
void BM_MinimumShmJpeg(benchmark::State& state) {
    const auto shm = ShmFor(state);
    if (!shm) {
        return;
    }
    const int w = static_cast<int>(state.range(0));
    const int h = static_cast<int>(state.range(1));
    unsigned long capacity = static_cast<unsigned long>(w) * h * 4 + 65536;
    std::vector<unsigned char> buffer(capacity);
    for (auto _ : state) {
        XImage* image = shm->Grab(Env().Target());
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_compress(&cinfo);
        unsigned char* out = buffer.data();
        unsigned long size = capacity;
        jpeg_mem_dest(&cinfo, &out, &size);
        cinfo.image_width = w;
        cinfo.image_height = h;
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 100, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(image->data) +
                           static_cast<std::size_t>(cinfo.next_scanline) * image->bytes_per_line;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        if (out != buffer.data()) {
            std::free(out); // libjpeg grew the buffer itself
        }
        benchmark::DoNotOptimize(size);
    }
}

// The backend's share of a frame: finding the frame's corner and the shared-memory grab.
void BM_GrabWindowPixels(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    ScreenBitmap frame;
    std::string error;
    for (auto _ : state) {
        if (!Desktop().GrabWindowPixels(Env().Target(), 0, 0, static_cast<int>(state.range(0)),
                                        static_cast<int>(state.range(1)), frame, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
}

void BM_ShmGetImage(benchmark::State& state) {
    const auto shm = ShmFor(state);
    if (!shm) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(shm->Grab(Env().Target()));
    }
}

void BM_XGetImage(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    for (auto _ : state) {
        XImage* image =
            XGetImage(Env().XDisplay(), Env().Target(), 0, 0, static_cast<int>(state.range(0)),
                      static_cast<int>(state.range(1)), AllPlanes, ZPixmap);
        if (image == nullptr) {
            state.SkipWithError("XGetImage failed");
            break;
        }
        XDestroyImage(image);
    }
}

// CPU time our X server (the Xvfb this process started) has used so far, in microseconds; -1
// when it is not found.
double ServerCpuMicros() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.find("(Xvfb)") == std::string::npos) {
            continue;
        }
        // After "pid (comm) ": state, ppid, ... utime is field 14, stime 15.
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::vector<std::string> values{std::istream_iterator<std::string>(fields),
                                        std::istream_iterator<std::string>()};
        if (values.size() < 13 || std::stol(values[1]) != getpid()) {
            continue;
        }
        const double ticks = std::stod(values[11]) + std::stod(values[12]);
        return ticks * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return -1;
}

// The grab of one frame from each source, through the backend's own grabber: the screen (the
// root window, as without Composite) and the window's own pixmap (Composite), side by side.
// Both are one MIT-SHM request into the same kept segment; the pixmap's is named once.
void BM_GrabFrom(benchmark::State& state) {
    if (!Ready(state)) {
        return;
    }
    const bool pixmap = state.range(0) == 1;
    const int w = static_cast<int>(state.range(1));
    const int h = static_cast<int>(state.range(2));
    Display* display = Env().XDisplay();
    X11ScreenGrabber grabber(display);
    X11FramePixmap own(display);
    std::string error;
    const X11GrabSource* source =
        pixmap ? own.Source(Env().Target(), kScreenW, kScreenH, error) : nullptr;
    if (pixmap && source == nullptr) {
        state.SkipWithError(error.c_str());
        return;
    }
    ScreenBitmap frame;
    const double serverBefore = ServerCpuMicros();
    for (auto _ : state) {
        const bool ok = pixmap ? grabber.Grab(*source, 0, 0, w, h, frame, error)
                               : grabber.Grab(0, 0, w, h, frame, error);
        if (!ok) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(frame.pixels);
    }
    state.SetLabel(pixmap ? "pixmap" : "root");
    // The server does the copy: its CPU per frame, beside the benchmark's own.
    const double serverAfter = ServerCpuMicros();
    if (serverBefore >= 0 && serverAfter >= 0 && state.iterations() > 0) {
        state.counters["server_cpu_us"] =
            (serverAfter - serverBefore) / static_cast<double>(state.iterations());
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({384, 288})
        ->Args({1280, 720})
        ->Args({1920, 1080})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
}

void SizesAndTypes(benchmark::internal::Benchmark* b) {
    for (const int type : {IMAGE_TYPE_BMP, IMAGE_TYPE_JPG}) {
        b->Args({384, 288, type})->Args({1920, 1080, type});
    }
    b->ArgNames({"w", "h", "type"})->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_GrabWindowRegion)->Apply(SizesAndTypes);
BENCHMARK(BM_GrabFrom)
    ->ArgsProduct({{0, 1}, {384}, {288}})
    ->ArgsProduct({{0, 1}, {1280}, {720}})
    ->ArgNames({"pixmap", "w", "h"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimumShmBmp)->Apply(Sizes);
BENCHMARK(BM_MinimumShmJpeg)->Apply(Sizes);
BENCHMARK(BM_GrabWindowPixels)->Apply(Sizes);
BENCHMARK(BM_ShmGetImage)->Apply(Sizes);
BENCHMARK(BM_XGetImage)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
