/*
 * Runs a headless sway for a test and talks to it over its IPC socket. The constructor writes a
 * config, starts sway and polls the runtime folder for the socket names that sway picks itself,
 * leaving m_error set if they do not come up in time. When the test runs as root, sway is started
 * as the user nobody, which is why the folder changes owner and Launcher() supplies a command
 * prefix. Command() and Views() both go through Ipc(), one connection per request, and the Find
 * and Wait methods filter a fresh Views() snapshot each time.
 */
#include "SwaySession.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "XwaylandDisplay.h"

namespace fs = std::filesystem;

namespace {
bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string list = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = list.find(':', start);
        // With no colon left, the count is still large enough for substr to run to the end of the
        // list. "/usr/bin:/bin" gives "/usr/bin", then start 9 gives "/bin". Empty entries are
        // skipped.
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

// The Xwayland that sway started, and the display it serves. wlroots starts it through a second
// fork, so it is no child of sway: it is told by the runtime folder in its environment.
std::string XwaylandDisplayFor(const std::string& runtimeDir) {
    const std::string wanted = "XDG_RUNTIME_DIR=" + runtimeDir;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name != "Xwayland") {
            continue;
        }
        std::ifstream environ(entry.path() / "environ");
        bool ours = false;
        // The entries in environ are separated by NUL bytes, not newlines. Comparing the whole
        // item keeps a folder whose name merely starts the same from matching.
        for (std::string item; std::getline(environ, item, '\0');) {
            ours = ours || item == wanted;
        }
        if (!ours) {
            continue;
        }
        return DisplayArgumentOf(entry.path());
    }
    return {};
}
} // namespace

std::string SwaySession::Unavailable() {
    if (!OnPath("sway")) {
        return "sway is not installed (scripts/setup installs it)";
    }
    // Root needs both setpriv and the user nobody; any other user runs sway directly and needs
    // neither.
    if (getuid() == 0 && (!OnPath("setpriv") || getpwnam("nobody") == nullptr)) {
        return "running as root, with no setpriv or no user nobody to run sway as";
    }
    return {};
}

SwaySession::SwaySession(const Options& options) {
    m_error = Unavailable();
    if (!m_error.empty()) {
        return;
    }
    if (getuid() == 0) {
        // Unavailable() has already checked that this entry exists. The ids are copied out because
        // getpwnam's result may be overwritten by a later call.
        const passwd* nobody = getpwnam("nobody");
        m_asNobody = true;
        m_uid = nobody->pw_uid;
        m_gid = nobody->pw_gid;
    }
    char pattern[] = "/tmp/layercopier-sway-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        m_error = "no runtime folder";
        return;
    }
    m_runtimeDir = pattern;
    // mkdtemp makes the folder for its owner alone, so without the change of owner sway, running
    // as nobody, could not create its sockets there.
    if (m_asNobody && chown(m_runtimeDir.c_str(), m_uid, m_gid) != 0) {
        m_error = "cannot give the runtime folder to nobody";
        return;
    }
    const std::string config = m_runtimeDir + "/config";
    {
        // The enclosing block closes the stream, which puts the whole text on disk before sway is
        // started to read it.
        std::ofstream out(config);
        out << "output HEADLESS-1 resolution " << options.width << "x" << options.height
            << " position 0 0 scale " << options.scale << " transform " << options.transform
            << "\n";
        if (options.second) {
            out << "output HEADLESS-2 resolution " << options.second->width << "x"
                << options.second->height << " position " << options.second->x << " "
                << options.second->y << " scale " << options.second->scale << "\n";
        }
        // The caller's own config lines come last, after these defaults.
        out << "default_border normal 2\n"
            << "default_floating_border normal 2\n"
            << "focus_follows_mouse no\n"
            // force: XWayland from the start, not once the first X client comes.
            << "xwayland " << (options.xwayland ? "force" : "disable") << "\n"
            << options.config << "\n";
    }
    // The file still belongs to the user running the test, so it is made readable for others
    // whatever the umask was.
    chmod(config.c_str(), 0644);

    // Empty unless running as root. setpriv replaces itself with sway, so the process id held in
    // m_sway is that of sway in both cases.
    std::vector<std::string> argv = Launcher();
    argv.insert(argv.end(), {"sway", "-c", config});
    m_sway = ChildProcess(argv,
                          {"XDG_RUNTIME_DIR=" + m_runtimeDir, "WLR_BACKENDS=headless",
                           "WLR_HEADLESS_OUTPUTS=" + std::string(options.second ? "2" : "1"),
                           "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
                           // Without "=": glibc's putenv removes the name. Sway takes a set
                           // SWAYSOCK, even an empty one, as the path of its socket.
                           "DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "HOME=" + m_runtimeDir},
                          -1, m_runtimeDir + "/sway.log");

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline && m_sway.Running()) {
        std::error_code error;
        // Sway chooses both names, so they are found by prefix. The lock file beside the Wayland
        // socket, such as "wayland-1.lock" next to "wayland-1", must not be taken for the display.
        for (const auto& entry : fs::directory_iterator(m_runtimeDir, error)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("sway-ipc.", 0) == 0) {
                m_swaySocket = entry.path().string();
            } else if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) {
                m_waylandDisplay = name;
            }
        }
        // A socket file can exist before sway serves it, so a full reply to the tree request that
        // Views() also uses is what counts as up. Without XWayland that is enough.
        if (!m_swaySocket.empty() && !m_waylandDisplay.empty() && Ipc(4)) {
            if (!options.xwayland) {
                return;
            }
            m_xDisplay = XwaylandDisplayFor(m_runtimeDir);
            // The display argument alone does not show that X clients can connect, so its socket
            // file must exist too: ":2" means /tmp/.X11-unix/X2.
            if (!m_xDisplay.empty() &&
                access(("/tmp/.X11-unix/X" + m_xDisplay.substr(1)).c_str(), F_OK) == 0) {
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Reached when the 15 seconds run out or sway exits early. The error carries at most the last
    // 2000 bytes of the log.
    std::ifstream log(m_runtimeDir + "/sway.log");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    m_error = "sway did not come up:\n" + text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
}

SwaySession::~SwaySession() {
    // Sway is stopped first, so that it is not still using the folder while it is deleted.
    m_sway.Stop();
    if (!m_runtimeDir.empty()) {
        std::error_code ignored;
        fs::remove_all(m_runtimeDir, ignored);
    }
}

// DISPLAY is empty in a session without XWayland, and the sway entries are filled only once the
// constructor has found the sockets.
std::vector<std::string> SwaySession::Environment() const {
    std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + m_runtimeDir,
                                    "WAYLAND_DISPLAY=" + m_waylandDisplay,
                                    "SWAYSOCK=" + m_swaySocket, "DISPLAY=" + m_xDisplay};
    return env;
}

// Words to put before a command so that it runs as the same user as sway; empty when no change of
// user is needed. The closing "--" keeps the command's own options from being read by setpriv.
std::vector<std::string> SwaySession::Launcher() const {
    if (!m_asNobody) {
        return {};
    }
    return {"setpriv", "--reuid=" + std::to_string(m_uid), "--regid=" + std::to_string(m_gid),
            "--clear-groups", "--"};
}

// Leaves DISPLAY as it was, unlike the list from Environment(), so X clients in this process do
// not move to the session.
void SwaySession::EnterHere() const {
    setenv("XDG_RUNTIME_DIR", m_runtimeDir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", m_waylandDisplay.c_str(), 1);
    setenv("SWAYSOCK", m_swaySocket.c_str(), 1);
}

// Lets programs running as nobody write into a folder the test made. Only the folder itself
// changes owner, not what is already in it.
void SwaySession::ShareFolder(const std::string& path) const {
    if (m_asNobody) {
        (void)chown(path.c_str(), m_uid, m_gid);
    }
}

// Sends one request and waits for its reply on a new connection. Every failure along the way, from
// the socket to a short read, gives nullopt. The calls block, with no timeout of their own.
std::optional<std::string> SwaySession::Ipc(std::uint32_t type, const std::string& payload) const {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds keeps the final zero of the cleared structure, so
    // the path stays terminated.
    std::strncpy(address.sun_path, m_swaySocket.c_str(), sizeof address.sun_path - 1);
    std::optional<std::string> reply;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // A message is 6 bytes of magic, a 4-byte payload length, a 4-byte type in the machine's
        // byte order, then the payload: "nop" makes 6 + 4 + 4 + 3 = 17 bytes.
        std::string message = "i3-ipc";
        const auto length = static_cast<std::uint32_t>(payload.size());
        message.append(reinterpret_cast<const char*>(&length), 4);
        message.append(reinterpret_cast<const char*>(&type), 4);
        message += payload;
        char header[14];
        if (write(fd, message.data(), message.size()) == static_cast<ssize_t>(message.size()) &&
            recv(fd, header, sizeof header, MSG_WAITALL) == sizeof header) {
            // The reply's header has the same 14-byte layout, so the body length sits at offset 6,
            // right after the magic. MSG_WAITALL makes recv gather the whole body even when it
            // arrives in pieces.
            std::uint32_t size = 0;
            std::memcpy(&size, header + 6, 4);
            std::string body(size, '\0');
            if (recv(fd, body.data(), size, MSG_WAITALL) == static_cast<ssize_t>(size)) {
                reply = std::move(body);
            }
        }
    }
    if (fd >= 0) {
        close(fd);
    }
    return reply;
}

bool SwaySession::Command(const std::string& command) const {
    const std::optional<std::string> reply = Ipc(0, command);
    if (!reply) {
        return false;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is no array and so
    // counts as failure.
    const nlohmann::json results = nlohmann::json::parse(*reply, nullptr, false);
    if (!results.is_array()) {
        return false;
    }
    // One request can hold several commands, each with its own result; a single failure makes the
    // whole call false.
    for (const auto& result : results) {
        if (!result.value("success", false)) {
            return false;
        }
    }
    return true;
}

std::vector<SwaySession::View> SwaySession::Views() const {
    std::vector<View> views;
    const std::optional<std::string> reply = Ipc(4);
    if (!reply) {
        return views;
    }
    const nlohmann::json tree = nlohmann::json::parse(*reply, nullptr, false);
    // Walks the tree with an explicit stack of pointers into `tree`, which must stay alive and
    // unchanged meanwhile. The last child pushed is visited first, so the views do not come in
    // sway's own order.
    std::vector<const nlohmann::json*> stack = {&tree};
    while (!stack.empty()) {
        const nlohmann::json& node = *stack.back();
        stack.pop_back();
        if (!node.is_object()) {
            continue;
        }
        // Only nodes with a numeric pid are windows; outputs, workspaces and plain containers are
        // passed through to reach their children.
        if (node.contains("pid") && node["pid"].is_number()) {
            View view;
            view.id = node.value("id", std::int64_t{0});
            // The name can be null for a window without a title, and converting that to a string
            // would throw.
            view.name = node["name"].is_string() ? node["name"].get<std::string>() : "";
            view.pid = node.value("pid", 0);
            view.focused = node.value("focused", false);
            view.x = node["rect"].value("x", 0);
            view.y = node["rect"].value("y", 0);
            view.w = node["rect"].value("width", 0);
            view.h = node["rect"].value("height", 0);
            view.decoHeight = node["deco_rect"].value("height", 0);
            views.push_back(view);
        }
        // Floating windows hang in a list of their own, so following "nodes" alone would miss
        // them.
        for (const char* key : {"nodes", "floating_nodes"}) {
            if (node.contains(key)) {
                for (const auto& child : node[key]) {
                    stack.push_back(&child);
                }
            }
        }
    }
    return views;
}

// Returns the first match in the order of Views(), so a process with several windows gives just
// one of them.
std::optional<SwaySession::View> SwaySession::FindView(int pid) const {
    for (const View& view : Views()) {
        if (view.pid == pid) {
            return view;
        }
    }
    return std::nullopt;
}

// The title must match exactly, and an untitled window matches an empty name.
std::optional<SwaySession::View> SwaySession::FindViewByName(const std::string& name) const {
    for (const View& view : Views()) {
        if (view.name == name) {
            return view;
        }
    }
    return std::nullopt;
}

std::optional<SwaySession::View> SwaySession::FindViewById(std::int64_t id) const {
    for (const View& view : Views()) {
        if (view.id == id) {
            return view;
        }
    }
    return std::nullopt;
}

// Looks before checking the deadline, so a window that is already there is found even with a zero
// timeout.
std::optional<SwaySession::View> SwaySession::WaitForView(int pid,
                                                          std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (std::optional<View> view = FindView(pid)) {
            return view;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
