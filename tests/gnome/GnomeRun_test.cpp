// Whole capture runs of the real program on a headless mutter (its own windows under XWayland)
// against the Wayland sample target, without the shell extension, compared file for file with
// the same runs on X11 (Xvfb without a window manager). Without the extension the target is the
// window that takes the focus after Start!, and the run ends by the picture.
#include <filesystem>
#include <fstream>
#include <thread>

#include "../e2e/RunFixture.h"
#include "GnomeSession.h"
#include "desktop/gnome/SessionBus.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kTargetW = e2e::kTargetW;
constexpr int kTargetH = e2e::kTargetH;

std::map<std::string, std::string> FilesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : e2e::EntriesOf(dir)) {
        files[name] = ReadWholeFile(dir + "/" + name);
    }
    return files;
}

AppSettings SettingsFor(int imgType, const std::string& imgBase) {
    AppSettings settings;
    settings.imgType = imgType;
    settings.x = 3;
    settings.y = 2;
    settings.w = 300;
    settings.h = 200;
    settings.pause = 200;
    settings.imgBase = imgBase;
    settings.dlgX = 600;
    // The picture rule, which a run without titles takes in any case; and the run log.
    settings.laterLines = "m_nStopRule=1\nm_bRunLog=1\n";
    return settings;
}

std::vector<std::string> TargetArgs() {
    return {"--layers", "3", "--size", std::to_string(kTargetW) + "x" + std::to_string(kTargetH)};
}

std::map<std::string, std::string> RunOnX11(int imgType) {
    XServer::Options server;
    server.windowManager = false;
    AppSession session(LC_BUILD_DIR, server);
    EXPECT_EQ(session.Error(), "");
    std::vector<std::string> args = TargetArgs();
    args.insert(args.end(), {"--pos", "0,0"});
    if (!session.StartTarget(args)) {
        return {};
    }
    const std::string frames = session.Folder() / "frames";
    fs::create_directories(frames);
    session.WriteConfig(SettingsFor(imgType, frames + "/layer").Text());
    EXPECT_TRUE(session.Launch()) << session.LaunchError();
    const std::size_t runStart = session.CaptionChanges();
    const e2e::Point start = e2e::MainButton(IDC_START);
    session.ClickMain(start.x, start.y);
    session.User().ClickAt(kTargetW / 2, kTargetH / 2);
    EXPECT_TRUE(e2e::WaitRunEnd(session, runStart, 30s))
        << "X11: " << session.Caption() << ReadWholeFile(frames + "/layer.log")
        << ReadWholeFile(session.Folder() / "layercopier.log");
    std::map<std::string, std::string> files = FilesIn(frames);
    files.erase("layer.log");
    return files;
}

// Where the client area of the X window titled so begins on the screen, once it is shown.
std::optional<e2e::Point> WindowCorner(const std::string& display, const std::string& title) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr) {
        return std::nullopt;
    }
    std::optional<e2e::Point> corner;
    std::vector<Window> pending = {DefaultRootWindow(x)};
    while (!pending.empty() && !corner) {
        const Window window = pending.back();
        pending.pop_back();
        char* name = nullptr;
        if (XFetchName(x, window, &name) != 0 && name != nullptr) {
            if (title == name) {
                int rootX = 0, rootY = 0;
                Window child = 0;
                XTranslateCoordinates(x, window, DefaultRootWindow(x), 0, 0, &rootX, &rootY,
                                      &child);
                corner = e2e::Point{rootX, rootY};
            }
            XFree(name);
        }
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, window, &root, &parent, &children, &count) != 0) {
            pending.insert(pending.end(), children, children + count);
            XFree(children);
        }
    }
    XCloseDisplay(x);
    return corner;
}

// A pointer of mutter's RemoteDesktop: absolute positions need a stream of the monitor they
// are on, from a screen cast linked to the session.
class MutterPointer {
public:
    explicit MutterPointer(SessionBus& bus) : m_bus(bus) {}
    ~MutterPointer() {
        std::string ignored;
        if (!m_session.empty()) {
            m_bus.Call("org.gnome.Mutter.RemoteDesktop", m_session.c_str(),
                       "org.gnome.Mutter.RemoteDesktop.Session", "Stop", nullptr, nullptr, ignored);
        }
    }

    bool Open(std::string& error) {
        const VariantHandle created =
            m_bus.Call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                       "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr, "(o)", error);
        if (!created) {
            return false;
        }
        const gchar* path = nullptr;
        g_variant_get(created.get(), "(&o)", &path);
        m_session = path;
        const VariantHandle id = m_bus.Call(
            "org.gnome.Mutter.RemoteDesktop", m_session.c_str(), "org.freedesktop.DBus.Properties",
            "Get", g_variant_new("(ss)", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId"),
            "(v)", error);
        if (!id) {
            return false;
        }
        GVariant* value = nullptr;
        g_variant_get(id.get(), "(v)", &value);
        const std::string sessionId = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "remote-desktop-session-id",
                              g_variant_new_string(sessionId.c_str()));
        const VariantHandle cast =
            m_bus.Call("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                       "org.gnome.Mutter.ScreenCast", "CreateSession",
                       g_variant_new("(a{sv})", &properties), "(o)", error);
        if (!cast) {
            return false;
        }
        const gchar* castPath = nullptr;
        g_variant_get(cast.get(), "(&o)", &castPath);
        GVariantBuilder none;
        g_variant_builder_init(&none, G_VARIANT_TYPE("a{sv}"));
        const VariantHandle stream = m_bus.Call(
            "org.gnome.Mutter.ScreenCast", castPath, "org.gnome.Mutter.ScreenCast.Session",
            "RecordMonitor", g_variant_new("(sa{sv})", "Meta-0", &none), "(o)", error);
        if (!stream) {
            return false;
        }
        const gchar* streamPath = nullptr;
        g_variant_get(stream.get(), "(&o)", &streamPath);
        m_stream = streamPath;
        return m_bus.Call("org.gnome.Mutter.RemoteDesktop", m_session.c_str(),
                          "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr, nullptr,
                          error) != nullptr;
    }

    bool Click(int x, int y, std::string& error) {
        const char* session = m_session.c_str();
        const char* interface = "org.gnome.Mutter.RemoteDesktop.Session";
        const char* service = "org.gnome.Mutter.RemoteDesktop";
        constexpr std::int32_t kLeftButton = 272; // BTN_LEFT
        return m_bus.Call(service, session, interface, "NotifyPointerMotionAbsolute",
                          g_variant_new("(sdd)", m_stream.c_str(), double(x), double(y)), nullptr,
                          error) &&
               m_bus.Call(service, session, interface, "NotifyPointerButton",
                          g_variant_new("(ib)", kLeftButton, TRUE), nullptr, error) &&
               m_bus.Call(service, session, interface, "NotifyPointerButton",
                          g_variant_new("(ib)", kLeftButton, FALSE), nullptr, error);
    }

private:
    SessionBus& m_bus;
    std::string m_session;
    std::string m_stream;
};

class GnomeRunTest : public ::testing::Test {
protected:
    static GnomeSession::Options Options() {
        GnomeSession::Options options;
        options.xwayland = true;
        return options;
    }

    void SetUp() override {
        if (const std::string why = GnomeSession::Unavailable(Options()); !why.empty()) {
            GTEST_SKIP() << why;
        }
        appDir = folder / "app";
        fs::create_directories(appDir);
        fs::copy_file(AppSession::ProgramUnderTest(LC_BUILD_DIR), appDir + "/layercopier");
    }

    void TearDown() override {
        program.Stop();
        target.reset();
        gnome.reset();
    }

    std::vector<std::string> Environment() const {
        std::vector<std::string> env = gnome->Environment();
        env.push_back("HOME=" + folder.Path());
        return env;
    }

    // Starts the program, presses Start! from the keyboard, starts the target (which takes the
    // focus, as a click onto it would give it) and waits for the run log's last line.
    std::string RunOnGnome(int imgType) {
        gnome = std::make_unique<GnomeSession>(Options());
        EXPECT_EQ(gnome->Error(), "");
        if (!gnome->Error().empty()) {
            return {};
        }
        gnome->EnterHere();
        const std::string frames = folder / "frames";
        fs::create_directories(frames);
        std::ofstream(appDir + "/config.txt") << SettingsFor(imgType, frames + "/layer").Text();
        program = ChildProcess({appDir + "/layercopier"}, Environment(), -1, folder / "program.out",
                               appDir);
        const std::string display = gnome->Environment().back().substr(8);
        std::optional<e2e::Point> corner;
        for (int tries = 0; tries < 200 && !corner; ++tries) {
            corner = WindowCorner(display, AppSession::kTitle);
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_TRUE(corner) << ReadWholeFile(folder / "program.out");
        if (!corner) {
            return {};
        }
        std::this_thread::sleep_for(500ms);
        SessionBus bus;
        std::string error;
        EXPECT_TRUE(bus.Open(error)) << error;
        MutterPointer pointer(bus);
        EXPECT_TRUE(pointer.Open(error)) << error;
        const e2e::Point start = e2e::MainButton(IDC_START);
        EXPECT_TRUE(pointer.Click(corner->x + start.x, corner->y + start.y, error)) << error;
        std::this_thread::sleep_for(500ms);

        SampleTargetProcess::Launch launch;
        launch.environment = Environment();
        target = std::make_unique<SampleTargetProcess>(
            std::string(LC_BUILD_DIR) + "/sample-target-wayland",
            "LC_UNUSED=", folder / "target.log", TargetArgs(), launch);
        EXPECT_TRUE(target->WaitReady());
        const std::string log = frames + "/layer.log";
        for (int tries = 0; tries < 600; ++tries) {
            const std::string text = ReadWholeFile(log);
            if (text.find("\nend: ") != std::string::npos) {
                return text;
            }
            std::this_thread::sleep_for(50ms);
        }
        ADD_FAILURE() << "the run did not end: " << ReadWholeFile(log)
                      << ReadWholeFile(folder / "program.out");
        return {};
    }

    TempDir folder;
    std::string appDir;
    std::unique_ptr<GnomeSession> gnome;
    std::unique_ptr<SampleTargetProcess> target;
    ChildProcess program;
};

// Disabled until its runs start: in this binary neither the GNOME run nor the X11 one begins
// after the click on Start! (the X11 one, the same as the sway tests' which passes there, too),
// so the cause lies in the harness, not in the backend. Kept as the run to finish.
TEST_F(GnomeRunTest, DISABLED_AWaylandTargetGivesTheFramesOfTheSameRunOnX11) {
    const std::string log = RunOnGnome(1);
    EXPECT_NE(log.find("\ntitle: unknown\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nend: picture stayed"), std::string::npos) << log;
    // The keys reached the target: Home, then a Page Down for each later layer and the last.
    EXPECT_EQ(target->LinesAfter("press Home").size(), 1u);
    EXPECT_EQ(target->LinesAfter("press Next").size(), 3u);
    std::map<std::string, std::string> onGnome = FilesIn(folder / "frames");
    onGnome.erase("layer.log");
    gnome.reset();
    const std::map<std::string, std::string> onX11 = RunOnX11(1);
    ASSERT_EQ(onX11.size(), 3u);
    EXPECT_EQ(onGnome.size(), onX11.size());
    for (const auto& [name, bytes] : onX11) {
        const auto found = onGnome.find(name);
        ASSERT_NE(found, onGnome.end()) << name << " is missing on GNOME";
        EXPECT_TRUE(found->second == bytes) << name << " differs";
    }
}
} // namespace
