#include "WineSession.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ChildProcess.h"
#include "TempDir.h"

namespace wine {
namespace {

using namespace std::chrono_literals;

// Runs a command with this environment to its end; its exit status, or nothing when it did
// not end in time (then it is stopped).
std::optional<int> RunToEnd(const std::vector<std::string>& argv,
                            const std::vector<std::string>& environment,
                            std::chrono::milliseconds timeout, const std::string& output) {
    ChildProcess process(argv, environment, -1, output);
    const auto status = process.Wait(timeout);
    if (!status) {
        process.Stop();
    }
    return status;
}

// window-layout.exe writes a line break as \n and a backslash as \\, after a blank.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = text.empty() || text[0] != ' ' ? 0 : 1; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            out += text[++i] == 'n' ? '\n' : text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

std::string WindowsPath(const std::string& unixPath) {
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

std::string WinBuildDir(const std::string& compiledDefault) {
    const char* chosen = std::getenv("LC_WIN_BUILD_DIR");
    return chosen != nullptr && *chosen != '\0' ? std::string(chosen) : compiledDefault;
}

Prefix::Prefix(std::string path, std::string sourceDir, int dpi)
    : m_path(std::move(path)), m_sourceDir(std::move(sourceDir)), m_dpi(dpi) {}

std::vector<std::string> Prefix::Environment() const {
    return {"WINEPREFIX=" + m_path, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
}

std::string Prefix::Prepare() const {
    // scripts/wine-prefix makes the prefix once, under a lock of its own. Without a window
    // manager Wine leaves frames black unless it draws them itself (Decorated=N).
    std::vector<std::string> environment = Environment();
    environment.push_back("LC_WINE_DECORATED=N");
    if (m_dpi != 0) {
        environment.push_back("LC_WINE_DPI=" + std::to_string(m_dpi));
    }
    const auto made = RunToEnd({m_sourceDir + "/scripts/wine-prefix"}, environment, 120s, "");
    if (made != 0) {
        return "cannot make the Wine prefix " + m_path;
    }
    return {};
}

void Prefix::StopServer() const {
    RunToEnd({"wineserver", "-k"}, Environment(), 10s, "/dev/null");
    // -k returns at once; its processes take a moment to go.
    RunToEnd({"wineserver", "--wait"}, Environment(), 10s, "/dev/null");
}

XServer::Options ServerOptions() {
    XServer::Options options;
    options.windowManager = false;
    return options;
}

ProgramRunner Runner(const std::string& winBuildDir, const Prefix& prefix) {
    ProgramRunner runner;
    runner.program = winBuildDir + "/layercopier.exe";
    runner.programName = "layercopier.exe";
    runner.target = winBuildDir + "/sample-target.exe";
    runner.launcher = {"wine"};
    runner.environment = prefix.Environment();
    runner.hostPath = &WindowsPath;
    return runner;
}

std::optional<Layout> ReadLayout(AppSession& session, const std::string& winBuildDir,
                                 const Prefix& prefix, const std::string& title) {
    static int calls = 0;
    const std::string output = session.Folder() / ("layout" + std::to_string(++calls) + ".txt");
    std::vector<std::string> environment = prefix.Environment();
    environment.push_back(session.Server().DisplayEnv());
    const auto status =
        RunToEnd({"wine", winBuildDir + "/window-layout.exe", title}, environment, 10s, output);
    const std::string text = ReadWholeFile(output);
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    if (status != 0) {
        return std::nullopt;
    }
    Layout layout;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // A Windows program's text output ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream words(line);
        std::string what;
        Rect r;
        words >> what;
        if (what == "window" && words >> r.x >> r.y >> r.w >> r.h) {
            layout.window = r;
        } else if (what == "client" && words >> r.x >> r.y >> r.w >> r.h) {
            layout.client = r;
        } else if (int id = 0; what == "control" && words >> id >> r.x >> r.y >> r.w >> r.h) {
            std::string controlText;
            std::getline(words, controlText);
            layout.controls[id] = {r, Unescaped(controlText)};
        } else if (int flag = 0; what == "foreground" && words >> flag) {
            layout.foreground = flag == 1;
        }
    }
    return layout;
}

} // namespace wine
