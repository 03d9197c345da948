/*
 * Brings up a headless KWin inside the constructor and reports failure through m_error instead of
 * throwing. The steps depend on each other: a runtime folder, a copy of the binary in it, a
 * session bus, then KWin on that bus. The constructor then polls until the bus, the Wayland socket
 * and the Xwayland display all answer. Sockets, logs and config share the runtime folder, so the
 * destructor stops both processes before deleting it. Environment() and EnterHere() hand the
 * resulting addresses to clients or to the test process itself.
 */
#include "KWinSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "XwaylandDisplay.h"

namespace fs = std::filesystem;

namespace {
constexpr char kWaylandSocket[] = "wayland-layercopier";
constexpr char kKWinBinary[] = "/usr/bin/kwin_wayland";

bool Executable(const std::string& path) {
    return access(path.c_str(), X_OK) == 0;
}

// The display (":N") of the Xwayland that KWin started: its child, told by the parent pid.
std::string XwaylandDisplayOf(pid_t kwin) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) {
            continue;
        }
        // pid (comm) state ppid ...: the name may hold spaces, so read after its ')'.
        const std::size_t close = line.rfind(')');
        std::istringstream rest(close == std::string::npos ? "" : line.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (!(rest >> state >> parent) || parent != kwin ||
            line.find("(Xwayland)") == std::string::npos) {
            continue;
        }
        return DisplayArgumentOf(entry.path());
    }
    return {};
}
} // namespace

// Names the first program that is missing, in the order listed; the constructor uses the same text
// as its error.
std::string KWinSession::Unavailable() {
    for (const char* program :
         {kKWinBinary, "/usr/bin/dbus-daemon", "/usr/bin/Xwayland", "/usr/bin/dbus-send"}) {
        if (!Executable(program)) {
            return std::string(program) + " is not installed (scripts/setup installs it)";
        }
    }
    return {};
}

KWinSession::KWinSession(const Options& options) {
    m_error = Unavailable();
    if (!m_error.empty()) {
        return;
    }
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/layercopier-kwin-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        m_error = "no runtime folder";
        return;
    }
    m_runtimeDir = pattern;
    // The copy drops the file capability, which lives in an extended attribute.
    const std::string kwin = m_runtimeDir + "/kwin_wayland";
    std::error_code copyError;
    fs::copy_file(kKWinBinary, kwin, copyError);
    if (copyError || chmod(kwin.c_str(), 0755) != 0) {
        m_error = "cannot copy kwin_wayland: " + copyError.message();
        return;
    }

    const std::string busSocket = m_runtimeDir + "/bus";
    m_busAddress = "unix:path=" + busSocket;
    m_bus = ChildProcess({"dbus-daemon", "--session", "--nofork", "--address=" + m_busAddress}, {},
                         -1, m_runtimeDir + "/dbus.log");

    std::vector<std::string> env = {
        "XDG_RUNTIME_DIR=" + m_runtimeDir, "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress,
        "HOME=" + m_runtimeDir, "XDG_CONFIG_HOME=" + m_runtimeDir + "/config",
        "XDG_CURRENT_DESKTOP=KDE",
        // Without "=": glibc's putenv removes the name.
        "DISPLAY", "WAYLAND_DISPLAY"};
    if (options.noPermissionChecks) {
        env.push_back("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1");
        env.push_back("KWIN_WAYLAND_NO_PERMISSION_CHECKS=1");
    } else {
        // The bare names drop values inherited from the test's own environment, which would
        // otherwise switch the checks off here too.
        env.push_back("KWIN_SCREENSHOT_NO_PERMISSION_CHECKS");
        env.push_back("KWIN_WAYLAND_NO_PERMISSION_CHECKS");
    }

    // One 20-second budget covers both the wait for the bus socket and KWin's start. If the bus
    // uses it all up, the second loop never runs and m_error is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !fs::exists(busSocket)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_kwin =
        ChildProcess({kwin, "--virtual", "--xwayland", "--width", std::to_string(options.width),
                      "--height", std::to_string(options.height), "--socket", kWaylandSocket},
                     env, -1, m_runtimeDir + "/kwin.log");
    m_kwinPid = m_kwin.Pid();

    // Remembers a successful ping, so later rounds start no further dbus-send while they wait for
    // the sockets.
    bool onBus = false;
    while (std::chrono::steady_clock::now() < deadline && m_kwin.Running()) {
        if (!onBus) {
            ChildProcess ping({"dbus-send", "--dest=org.kde.KWin", "--print-reply", "/KWin",
                               "org.freedesktop.DBus.Peer.Ping"},
                              {"DBUS_SESSION_BUS_ADDRESS=" + m_busAddress}, -1, "/dev/null");
            const auto status = ping.Wait(std::chrono::seconds(5));
            onBus = status && *status == 0;
        }
        // Xwayland is looked for only once KWin answers on the bus and its Wayland socket exists.
        // The X socket must exist as well: display ":1" is checked as /tmp/.X11-unix/X1.
        if (onBus && fs::exists(m_runtimeDir + "/" + kWaylandSocket)) {
            m_xDisplay = XwaylandDisplayOf(m_kwin.Pid());
            if (!m_xDisplay.empty() && fs::exists("/tmp/.X11-unix/X" + m_xDisplay.substr(1))) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_error = "KWin did not come up:\n" + Log();
}

// KWin goes before the bus it is connected to, and the folder last, since both keep their sockets
// and logs in it. The folder name is empty when the constructor gave up before creating one.
KWinSession::~KWinSession() {
    m_kwin.Stop();
    m_bus.Stop();
    if (!m_runtimeDir.empty()) {
        std::error_code ignored;
        fs::remove_all(m_runtimeDir, ignored);
    }
}

std::vector<std::string> KWinSession::Environment() const {
    return {"XDG_RUNTIME_DIR=" + m_runtimeDir, std::string("WAYLAND_DISPLAY=") + kWaylandSocket,
            "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress, "DISPLAY=" + m_xDisplay,
            "XDG_CURRENT_DESKTOP=KDE"};
}

void KWinSession::EnterHere() const {
    for (const std::string& entry : Environment()) {
        // Splits at the first '=' only, because the bus address holds another: "unix:path=..."
        // must stay whole in the value.
        const std::size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}

std::string KWinSession::Log() const {
    std::ifstream log(m_runtimeDir + "/kwin.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Keeps the last 3000 bytes: a log of 5000 is cut from offset 2000, a shorter one is returned
    // whole, and an unreadable file gives an empty text.
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
}
