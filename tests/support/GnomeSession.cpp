/*
 * Builds a throwaway desktop session out of child processes that share one temporary folder and
 * one environment list. The constructor starts them in order of dependence: buses, PipeWire,
 * WirePlumber, then the compositor, and polls until the compositor's services answer. Failures are
 * kept as text in m_error rather than thrown by these checks, so a caller looks at Error() before
 * using the session. Environment() and EnterHere() then hand out the addresses gathered on the
 * way, and the destructor stops the processes in reverse order before it deletes the folder.
 */
#include "GnomeSession.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
using namespace std::chrono_literals;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = list.find(':', start);
        // On the last entry colon is npos, and the huge length makes substr take the rest. For
        // "/usr/bin:/bin" the first pass takes 8 characters from 0, the second starts at 9 and
        // yields "/bin".
        const std::string dir = list.substr(start, colon - start);
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
        if (colon == std::string::npos) {
            return false;
        }
        start = colon + 1;
    }
}

// A file that is missing or can't be opened reads as an empty string, so polling may begin before
// the log exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A connection to the bus at `address`; null when there is none.
GDBusConnection* OpenBus(const std::string& address) {
    // The message bus flag makes GLib register with the daemon (its Hello call), without which the
    // daemon would not route calls. The connection is private to the caller, who closes and unrefs
    // it.
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// Whether every name has an owner on the bus at `address`.
bool NamesOwned(const std::string& address, const std::vector<const char*>& names) {
    GDBusConnection* bus = OpenBus(address);
    if (bus == nullptr) {
        return false;
    }
    bool all = true;
    for (const char* name : names) {
        // Asks the daemon itself, which does not start a service just because its name is queried.
        // A failed or timed-out call leaves owned at FALSE, so the name counts as absent and the
        // next poll asks again.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        gboolean owned = FALSE;
        if (reply != nullptr) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        all = all && owned != FALSE;
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return all;
}

// GNOME Shell starts in its overview, which takes the keys: it is closed as a user would.
bool LeaveOverview(const std::string& address) {
    GDBusConnection* bus = OpenBus(address);
    if (bus == nullptr) {
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.gnome.Shell", "OverviewActive", g_variant_new_boolean(FALSE)),
        nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    bool closed = false;
    if (reply != nullptr) {
        g_variant_unref(reply);
        // A reply to Set shows only that the call was accepted, so the property is read back and
        // the overview counts as closed once it reads false.
        GVariant* state = g_dbus_connection_call_sync(
            bus, "org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
            g_variant_new("(ss)", "org.gnome.Shell", "OverviewActive"), G_VARIANT_TYPE("(v)"),
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (state != nullptr) {
            GVariant* value = nullptr;
            g_variant_get(state, "(v)", &value);
            // The type is checked first because g_variant_get_boolean requires a boolean; the
            // variant could hold anything the other side sent.
            closed = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) &&
                     g_variant_get_boolean(value) == FALSE;
            g_variant_unref(value);
            g_variant_unref(state);
        }
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return closed;
}
} // namespace

// Reports the first missing program only. The constructor runs the same check, so a test may call
// this beforehand to skip, or just look at Error().
std::string GnomeSession::Unavailable(const Options& options) {
    for (const char* program : {"mutter", "pipewire", "wireplumber", "dbus-daemon"}) {
        if (!OnPath(program)) {
            return std::string(program) + " is not installed (scripts/setup installs it)";
        }
    }
    if (options.shell && !OnPath("gnome-shell")) {
        return "gnome-shell is not installed (scripts/setup installs it)";
    }
    if (options.xwayland && !OnPath("Xwayland")) {
        return "Xwayland is not installed (scripts/setup installs it)";
    }
    return {};
}

GnomeSession::GnomeSession(const Options& options) {
    m_error = Unavailable(options);
    if (!m_error.empty()) {
        return;
    }
    // A writable array, since mkdtemp replaces the X characters in place. The folder it creates is
    // accessible to this user alone, as a runtime folder should be.
    char pattern[] = "/tmp/layercopier-gnome-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        m_error = "no runtime folder";
        return;
    }
    m_runtimeDir = pattern;
    m_busAddress = "unix:path=" + m_runtimeDir + "/bus";
    // gnome-shell reads the system bus too (logind): a bus of this session stands for it.
    const std::string systemBusAddress = "unix:path=" + m_runtimeDir + "/system_bus";
    // Every child gets this same list. The folder doubles as home, configuration and data folder,
    // so settings and state stay out of the user's own and vanish with the session.
    const std::vector<std::string> env = {
        "XDG_RUNTIME_DIR=" + m_runtimeDir, "HOME=" + m_runtimeDir,
        "XDG_CONFIG_HOME=" + m_runtimeDir + "/config", "XDG_DATA_HOME=" + m_runtimeDir + "/data",
        "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress, "DBUS_SYSTEM_BUS_ADDRESS=" + systemBusAddress,
        // Settings from a file of this session rather than the user's dconf database.
        "GSETTINGS_BACKEND=keyfile", "XDG_CURRENT_DESKTOP=GNOME",
        // Without "=": glibc's putenv removes the name.
        "DISPLAY", "WAYLAND_DISPLAY"};
    // With --nofork the daemon stays our direct child, so the process id held here is the one to
    // signal and reap.
    m_bus = ChildProcess(
        {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + m_busAddress}, env,
        -1, m_runtimeDir + "/dbus.log");
    if (options.shell) {
        m_systemBus = ChildProcess({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                    "--address=" + systemBusAddress},
                                   env, -1, m_runtimeDir + "/system-dbus.log");
    }
    // The programs below connect to the buses as they start, so the socket files must exist first.
    // Running out of time is not reported here; startup goes on, and WaitUntilUp() decides whether
    // the session is usable.
    const auto busDeadline = std::chrono::steady_clock::now() + 10s;
    while ((!fs::exists(m_runtimeDir + "/bus") ||
            (options.shell && !fs::exists(m_runtimeDir + "/system_bus"))) &&
           std::chrono::steady_clock::now() < busDeadline) {
        std::this_thread::sleep_for(20ms);
    }
    m_pipewire = ChildProcess({"pipewire"}, env, -1, m_runtimeDir + "/pipewire.log");
    m_wireplumber = ChildProcess({"wireplumber"}, env, -1, m_runtimeDir + "/wireplumber.log");

    std::vector<std::string> command = {options.shell ? "gnome-shell" : "mutter", "--headless",
                                        "--wayland", "--virtual-monitor", "1280x1024"};
    if (!options.xwayland) {
        command.push_back("--no-x11");
    }
    if (options.shell) {
        // Our extension, from the source tree, enabled through the session's settings file.
        const std::string uuid = "layercopier@layercopier.localhost";
        // This is under XDG_DATA_HOME as set in env, where gnome-shell looks for a user's
        // extensions. The copy and the settings file have to be in place before the compositor
        // starts below.
        const fs::path extensions = m_runtimeDir + "/data/gnome-shell/extensions";
        fs::create_directories(extensions);
        fs::copy(fs::path(LC_SOURCE_DIR) / "res/gnome-shell" / uuid, extensions / uuid,
                 fs::copy_options::recursive);
        fs::create_directories(m_runtimeDir + "/config/glib-2.0/settings");
        // The stream is a temporary, closed and flushed at the end of this statement, so the shell
        // finds a complete file.
        std::ofstream(m_runtimeDir + "/config/glib-2.0/settings/keyfile")
            << "[org/gnome/shell]\nenabled-extensions=['" << uuid
            << "']\ndisable-user-extensions=false\n";
    }
    m_compositor = ChildProcess(command, env, -1, m_runtimeDir + "/compositor.log");
    if (!WaitUntilUp(options)) {
        m_error = "the headless GNOME session did not come up:\n" + CompositorLog();
    }
}

// Polls every 100 ms for up to 30 seconds and gives up early when the compositor has exited. The
// display name and authority file are remembered once found, because CompositorLog() returns only
// the end of the log and the line may scroll out of it.
bool GnomeSession::WaitUntilUp(const Options& options) {
    std::vector<const char*> names = {"org.gnome.Mutter.ScreenCast",
                                      "org.gnome.Mutter.RemoteDesktop"};
    if (options.shell) {
        names.push_back("org.layercopier.Shell");
    }
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && m_compositor.Running()) {
        const std::string log = CompositorLog();
        if (options.xwayland && m_xDisplay.empty()) {
            // "Using public X11 display :1, (using :2 for managed services)"
            const std::size_t at = log.find("Using public X11 display ");
            if (at != std::string::npos) {
                // The searched text is 25 characters long, so start is at the display name;
                // reading up to the comma turns ":1, (using :2" into ":1".
                const std::size_t start = at + 25;
                m_xDisplay = log.substr(start, log.find_first_of(",\n", start) - start);
            }
        }
        if (options.xwayland && m_xAuthority.empty()) {
            // Mutter lets only its own children into XWayland, through a file of its own.
            std::error_code error;
            // With the error_code overload, a folder that can't be opened gives an empty loop
            // instead of an exception, and the next poll tries again.
            for (const auto& entry : fs::directory_iterator(m_runtimeDir, error)) {
                if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0) {
                    m_xAuthority = entry.path().string();
                }
            }
        }
        // The tests run from cheap to costly and stop at the first that fails: files, then names
        // on the bus. LeaveOverview() comes last because it changes the shell's state and needs
        // the shell to be answering.
        if (fs::exists(m_runtimeDir + "/wayland-0") &&
            (!options.xwayland || (!m_xDisplay.empty() && !m_xAuthority.empty())) &&
            NamesOwned(m_busAddress, names) && (!options.shell || LeaveOverview(m_busAddress))) {
            return true;
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Clients go before the services they use, and the buses last. Stop() does nothing for a process
// that was never started, so this also serves a constructor that returned early. The folder is
// removed once the processes that write to it have ended.
GnomeSession::~GnomeSession() {
    m_compositor.Stop();
    m_wireplumber.Stop();
    m_pipewire.Stop();
    m_systemBus.Stop();
    m_bus.Stop();
    if (!m_runtimeDir.empty()) {
        std::error_code ignored;
        fs::remove_all(m_runtimeDir, ignored);
    }
}

std::string GnomeSession::CompositorLog() const {
    const std::string text = ReadFile(m_runtimeDir + "/compositor.log");
    // Keeps the last 3000 bytes: a log of 5000 is cut from offset 2000, a shorter one is returned
    // whole.
    return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
}

std::vector<std::string> GnomeSession::Environment() const {
    // Without XWayland the last two entries are still present, with empty values, so they override
    // an inherited DISPLAY and XAUTHORITY.
    return {"XDG_RUNTIME_DIR=" + m_runtimeDir,
            "WAYLAND_DISPLAY=wayland-0",
            "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress,
            "XDG_CURRENT_DESKTOP=GNOME",
            "XAUTHORITY=" + m_xAuthority,
            "DISPLAY=" + m_xDisplay};
}

void GnomeSession::EnterHere() const {
    for (const std::string& entry : Environment()) {
        // Splits at the first "=" only, as the bus address has another in its value:
        // "unix:path=...".
        const std::size_t equals = entry.find('=');
        // The final 1 replaces values already set. Since setenv is not safe against other threads
        // reading the environment, call this before starting any that do.
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
}
