// Where config.txt lives. Beside the executable, as designed: in a build folder, a portable
// copy, and on Windows. An installed program (its executable in the bin folder of the prefix
// the build was made for, or of the Debian package), or any copy in a folder it cannot write
// and that holds no config.txt yet, keeps its settings in $XDG_CONFIG_HOME/layercopier/,
// ~/.config/layercopier/ by default. Root never writes settings into a folder of another
// user (sudo -E keeps that user's HOME and XDG_CONFIG_HOME): the file would be root's, and the
// user could no longer change it. Root's go into its own home from the password database.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct SettingsEnvironment {
    std::vector<std::string> installBinDirs; // absolute, no trailing separator
    std::string xdgConfigHome;               // as set; ignored unless absolute
    std::string home;                        // $HOME; empty when unset
    std::string accountHome;                 // the password database's home for this process
    bool superuser = false;                  // this process runs as root
    // The executable's folder: whether this process may create files there, and whether it
    // holds config.txt already.
    bool exeDirWritable = true;
    bool exeDirHoldsSettings = false;
    // Whether the folder, or the nearest of its parents that exists, belongs to another user
    // than this process's. Null: none does.
    std::function<bool(const std::string& folder)> othersFolder;
};

// The folder for config.txt, ending with a separator. exeDir is the executable's folder with
// its trailing separator, or empty.
std::string SettingsFolder(const std::string& exeDir, const SettingsEnvironment& environment);

// This build's install folders, this process's environment and user, and what the executable's
// folder allows. No install folders, and always the executable's folder, on Windows.
SettingsEnvironment CurrentSettingsEnvironment(const std::string& exeDir);

// Makes the folder, and its parents, when it does not exist yet. False with the system's reason.
bool CreateSettingsFolder(const std::string& folder, std::string& reason);
