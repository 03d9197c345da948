#include "app/SettingsLocation.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "ui/Ui.h"

namespace {

constexpr const char* kSettingsFileName = "config.txt";

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

bool Absolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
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

// A folder that does not exist yet would be made in the nearest parent that does.
bool OwnedByAnotherUser(const std::string& folder) {
    std::filesystem::path path = folder;
    for (;;) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            return info.st_uid != geteuid();
        }
        if (!path.has_relative_path()) {
            return false;
        }
        path = path.parent_path();
    }
}
#endif

} // namespace

std::string SettingsFolder(const std::string& exeDir, const SettingsEnvironment& environment) {
    const std::string exeFolder = WithoutTrailingSlashes(exeDir);
    if (exeFolder.empty()) {
        return exeDir;
    }
    const auto othersFolder = [&](const std::string& folder) {
        return environment.superuser && environment.othersFolder &&
               environment.othersFolder(folder);
    };
    bool installed = false;
    for (const std::string& binDir : environment.installBinDirs) {
        installed = installed || exeFolder == binDir;
    }
    if (!installed && !othersFolder(exeFolder) &&
        (environment.exeDirWritable || environment.exeDirHoldsSettings)) {
        return exeDir;
    }
    // Root's home is the password database's: sudo -E leaves the user's HOME in place.
    const std::string home = environment.superuser || environment.home.empty()
                                 ? environment.accountHome
                                 : environment.home;
    // The XDG base directory rule: a relative XDG_CONFIG_HOME is invalid and ignored.
    std::string configHome = WithoutTrailingSlashes(environment.xdgConfigHome);
    if (!Absolute(configHome) || othersFolder(configHome)) {
        if (!Absolute(home)) {
            return exeDir; // nowhere else to go
        }
        configHome = WithoutTrailingSlashes(home) + "/.config";
    }
    return configHome + "/layercopier/";
}

SettingsEnvironment CurrentSettingsEnvironment(const std::string& exeDir) {
    SettingsEnvironment environment;
#ifndef _WIN32
    for (const char* binDir : {LC_INSTALL_BINDIR, LC_PACKAGE_BINDIR}) {
        environment.installBinDirs.push_back(Canonical(binDir));
    }
    environment.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    environment.home = Environment("HOME");
    environment.accountHome = Ui().GetUserHomeDirectory();
    environment.superuser = geteuid() == 0;
    if (!exeDir.empty()) {
        // Only a refusal counts: a folder that cannot be looked at keeps the file beside the
        // executable, where a failed save says what is wrong.
        environment.exeDirWritable =
            access(exeDir.c_str(), W_OK) == 0 || (errno != EACCES && errno != EROFS);
        std::error_code error;
        environment.exeDirHoldsSettings =
            std::filesystem::exists(exeDir + kSettingsFileName, error);
    }
    environment.othersFolder = OwnedByAnotherUser;
#else
    (void)exeDir;
    (void)kSettingsFileName;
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
