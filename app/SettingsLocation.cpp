#include "app/SettingsLocation.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace {

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

#ifndef _WIN32
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The same folder however it is spelt: symbolic links resolved where they exist.
std::string Canonical(const std::string& path) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : WithoutTrailingSlashes(canonical.string());
}
#endif

} // namespace

std::string SettingsFolder(const std::string& exeDir, const SettingsEnvironment& environment) {
    const std::string exeFolder = WithoutTrailingSlashes(exeDir);
    bool installed = false;
    for (const std::string& binDir : environment.installBinDirs) {
        installed = installed || (!exeFolder.empty() && exeFolder == binDir);
    }
    if (!installed) {
        return exeDir;
    }
    // The XDG base directory rule: a relative XDG_CONFIG_HOME is invalid and ignored.
    std::string configHome = environment.xdgConfigHome;
    if (configHome.empty() || configHome.front() != '/') {
        if (environment.home.empty() || environment.home.front() != '/') {
            return exeDir; // nowhere else to go
        }
        configHome = WithoutTrailingSlashes(environment.home) + "/.config";
    }
    return WithoutTrailingSlashes(configHome) + "/layercopier/";
}

SettingsEnvironment CurrentSettingsEnvironment() {
    SettingsEnvironment environment;
#ifndef _WIN32
    for (const char* binDir : {LC_INSTALL_BINDIR, LC_PACKAGE_BINDIR}) {
        environment.installBinDirs.push_back(Canonical(binDir));
    }
    environment.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    environment.home = Environment("HOME");
    if (environment.home.empty()) {
        environment.home = Platform().GetUserHomeDirectory();
    }
#endif
    return environment;
}

bool CreateSettingsFolder(const std::string& folder, std::string& reason) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        reason = error.message();
        return false;
    }
    return true;
}
