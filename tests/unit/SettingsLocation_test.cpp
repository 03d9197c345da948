#include "app/SettingsLocation.h"

#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "app/CaptureApp.h"
#include "ui/sim/SimPlatform.h"

namespace {

SettingsEnvironment Env(std::vector<std::string> installBinDirs, std::string xdgConfigHome,
                        std::string home, std::string accountHome = "", bool superuser = false) {
    SettingsEnvironment environment;
    environment.installBinDirs = std::move(installBinDirs);
    environment.xdgConfigHome = std::move(xdgConfigHome);
    environment.home = std::move(home);
    environment.accountHome = std::move(accountHome);
    environment.superuser = superuser;
    return environment;
}

TEST(SettingsFolder, BesideTheExecutableUnlessItSitsInAnInstallBinFolder) {
    const SettingsEnvironment installed = Env({"/usr/local/bin", "/usr/bin"}, "", "/home/ann");
    const struct {
        std::string exeDir;
        SettingsEnvironment environment;
        std::string expected;
    } cases[] = {
        // A build folder or a portable copy keeps its file beside the executable.
        {"/home/ann/src/build/", installed, "/home/ann/src/build/"},
        {"/usr/local/bin/sub/", installed, "/usr/local/bin/sub/"},
        {"/usr/local/", installed, "/usr/local/"},
        {"", installed, ""},
        // Installed from the prefix or from the package: the user's configuration folder.
        {"/usr/local/bin/", installed, "/home/ann/.config/layercopier/"},
        {"/usr/bin/", installed, "/home/ann/.config/layercopier/"},
        {"/usr/bin/", Env({"/usr/bin"}, "", "/root/"), "/root/.config/layercopier/"},
        // XDG_CONFIG_HOME when it is absolute; a relative one is ignored.
        {"/usr/bin/", Env({"/usr/bin"}, "/cfg/", "/home/ann"), "/cfg/layercopier/"},
        {"/usr/bin/", Env({"/usr/bin"}, "cfg", "/home/ann"), "/home/ann/.config/layercopier/"},
        // No HOME: the password database's home.
        {"/usr/bin/", Env({"/usr/bin"}, "", "", "/home/ann"), "/home/ann/.config/layercopier/"},
        // Nowhere else to go: beside the executable after all.
        {"/usr/bin/", Env({"/usr/bin"}, "", ""), "/usr/bin/"},
        {"/usr/bin/", Env({"/usr/bin"}, "", "home"), "/usr/bin/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsFolder(c.exeDir, c.environment), c.expected)
            << c.exeDir << " xdg=" << c.environment.xdgConfigHome << " home=" << c.environment.home;
    }
}

// A copy in a folder it cannot write (another prefix, /opt) keeps its settings in the user's
// configuration folder, unless the folder already holds them.
TEST(SettingsFolder, AFolderThatCannotBeWrittenHoldsOnlySettingsAlreadyThere) {
    const struct {
        bool writable;
        bool holdsSettings;
        std::string expected;
    } cases[] = {
        {true, false, "/opt/lc/"},
        {true, true, "/opt/lc/"},
        {false, true, "/opt/lc/"},
        {false, false, "/home/ann/.config/layercopier/"},
    };
    for (const auto& c : cases) {
        SettingsEnvironment environment = Env({"/usr/bin"}, "", "/home/ann", "/home/ann");
        environment.exeDirWritable = c.writable;
        environment.exeDirHoldsSettings = c.holdsSettings;
        EXPECT_EQ(SettingsFolder("/opt/lc/", environment), c.expected)
            << "writable=" << c.writable << " holds=" << c.holdsSettings;
    }
}

// Under sudo -E root has ann's HOME and XDG_CONFIG_HOME, and may write in her folders: its file
// there would be one she can no longer change. Root keeps to its own home, and to folders of
// its own.
TEST(SettingsFolder, RootNeverWritesIntoAnotherUsersFolder) {
    const auto anns = [](const std::string& folder) { return folder.rfind("/home/ann", 0) == 0; };
    const struct {
        std::string exeDir;
        std::string xdgConfigHome;
        bool superuser;
        bool holdsSettings;
        std::string expected;
    } cases[] = {
        {"/usr/bin/", "/home/ann/.config", true, false, "/root/.config/layercopier/"},
        {"/usr/bin/", "", true, false, "/root/.config/layercopier/"},
        {"/home/ann/src/build/", "", true, false, "/root/.config/layercopier/"},
        {"/home/ann/src/build/", "", true, true, "/root/.config/layercopier/"},
        // Folders of root's own stay usable.
        {"/usr/bin/", "/root/cfg", true, false, "/root/cfg/layercopier/"},
        {"/usr/bin/", "/tmp/cfg", true, false, "/tmp/cfg/layercopier/"},
        {"/opt/lc/", "", true, false, "/opt/lc/"},
        // Ann herself, of course, uses her folders.
        {"/usr/bin/", "/home/ann/.config", false, false, "/home/ann/.config/layercopier/"},
        {"/home/ann/src/build/", "", false, false, "/home/ann/src/build/"},
    };
    for (const auto& c : cases) {
        SettingsEnvironment environment = Env({"/usr/bin"}, c.xdgConfigHome, "/home/ann",
                                              c.superuser ? "/root" : "/home/ann", c.superuser);
        environment.exeDirHoldsSettings = c.holdsSettings;
        environment.othersFolder = anns;
        EXPECT_EQ(SettingsFolder(c.exeDir, environment), c.expected)
            << c.exeDir << " xdg=" << c.xdgConfigHome << " root=" << c.superuser;
    }
}

#ifndef _WIN32
// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
            m_had = true;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (m_had) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

TEST(SettingsFolder, TheInstalledProgramMakesItsFolderAndSavesThere) {
    TempDir configHome;
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", configHome.Path());
    SimPlatform sim;
    SetSimPlatform(&sim);
    const std::string binDir = CurrentSettingsEnvironment("").installBinDirs.at(0);
    sim.moduleFileName = binDir + "/layercopier";
    CCaptureApp& app = CaptureApp();
    app.SetDefaults();

    std::string error;
    EXPECT_TRUE(app.ExchangeSettings(false, &error)) << error;
    const std::string expected = configHome / "layercopier/config.txt";
    EXPECT_EQ(app.SettingsFilePath(), expected);
    EXPECT_NE(ReadWholeFile(expected).find("m_nW=384\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(binDir + "/config.txt.tmp"));

    app.m_nW = 0;
    app.ExchangeSettings(true);
    EXPECT_EQ(app.m_nW, 384);
    SetSimPlatform(nullptr);
}
#endif

} // namespace
