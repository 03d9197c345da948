// The reference that runs on other desktops are compared with: the same run of the real program
// on X11 (Xvfb without a window manager, where the target's outer corner is its client corner),
// its frames file for file.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace e2e {

// The folder's files, name and bytes.
inline std::map<std::string, std::string> FilesIn(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const std::string& name : EntriesOf(dir)) {
        files[name] = ReadWholeFile(dir + "/" + name);
    }
    return files;
}

// Runs the program with the settings for frames named from imgBase over the sample target started
// with targetArgs at the screen's corner; the frames it wrote.
inline std::map<std::string, std::string>
RunOnX11(std::vector<std::string> targetArgs,
         const std::function<AppSettings(const std::string& imgBase)>& settingsFor) {
    using namespace std::chrono_literals;
    XServer::Options server;
    server.windowManager = false;
    AppSession session(LC_BUILD_DIR, server);
    EXPECT_EQ(session.Error(), "");
    targetArgs.insert(targetArgs.end(), {"--pos", "0,0"});
    const auto target = session.StartTarget(targetArgs);
    if (!target) {
        return {};
    }
    const std::string frames = session.Folder() / "frames";
    std::filesystem::create_directories(frames);
    session.WriteConfig(settingsFor(frames + "/layer").Text());
    EXPECT_TRUE(session.Launch()) << session.LaunchError();
    const std::size_t runStart = session.CaptionChanges();
    const Point start = MainButton(IDC_START);
    session.ClickMain(start.x, start.y);
    // A click that comes before the program has taken Start! in is not the target's: again.
    bool started = false;
    for (int click = 0; click < 3 && !started; ++click) {
        session.User().ClickAt(kTargetW / 2, kTargetH / 2);
        started = session.WaitFor([&] { return session.CaptionChanges() > runStart; }, 5s);
    }
    EXPECT_TRUE(WaitRunEnd(session, runStart, 30s)) << "X11: " << session.Caption();
    return FilesIn(frames);
}

// Every frame of the X11 run, byte for byte, and no other, in the frames of the run on `desktop`.
inline void ExpectSameFrames(const std::map<std::string, std::string>& frames,
                             const std::map<std::string, std::string>& onX11,
                             const std::string& desktop) {
    ASSERT_FALSE(onX11.empty());
    EXPECT_EQ(frames.size(), onX11.size());
    for (const auto& [name, bytes] : onX11) {
        const auto found = frames.find(name);
        ASSERT_NE(found, frames.end()) << name << " is missing on " << desktop;
        const auto [other, x11] =
            std::mismatch(found->second.begin(), found->second.end(), bytes.begin(), bytes.end());
        EXPECT_TRUE(found->second == bytes)
            << name << " differs from byte " << (x11 - bytes.begin()) << " of " << bytes.size()
            << " (" << found->second.size() << " on " << desktop << ")";
    }
}

} // namespace e2e
