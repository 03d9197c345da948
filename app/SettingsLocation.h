// Where config.txt lives. Beside the executable, as designed: in a build folder, a portable
// copy, and on Windows. An installed program (its executable in the bin folder of the prefix
// the build was made for, or of the Debian package) cannot write there, and root must not
// litter it: its settings live in $XDG_CONFIG_HOME/layercopier/, ~/.config/layercopier/ by
// default, for root as for anyone.
#pragma once

#include <string>
#include <vector>

struct SettingsEnvironment {
    std::vector<std::string> installBinDirs; // absolute, no trailing separator
    std::string xdgConfigHome;               // as set; ignored unless absolute
    std::string home;                        // the user's home; empty when unknown
};

// The folder for config.txt, ending with a separator. exeDir is the executable's folder with
// its trailing separator, or empty.
std::string SettingsFolder(const std::string& exeDir, const SettingsEnvironment& environment);

// This build's install folders and this process's environment (HOME, else the password
// database's home; XDG_CONFIG_HOME). No install folders on Windows.
SettingsEnvironment CurrentSettingsEnvironment();

// Makes the folder, and its parents, when it does not exist yet. False with the system's reason.
bool CreateSettingsFolder(const std::string& folder, std::string& reason);
