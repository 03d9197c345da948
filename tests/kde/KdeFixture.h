// A headless KWin with the Wayland sample target in it, and the KDE desktop backend of this
// process connected to it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KWinSession.h"
#include "SampleTargetProcess.h"
#include "TempDir.h"
#include "desktop/kde/KdeDesktop.h"
#include "tools/SampleTargetLayout.h"

// Gives each test its own KWin, a KdeDesktop connected to it and sample targets whose windows are
// found by pid. SetUp has a fixed order: options, session, this process's entry into it, then the
// backend's Open. StartTarget relies on all of these, as the child gets the session's environment
// and the desktop finds its window. The waits poll up to a limit, so a missing window or focus
// ends in a failed result, not a hang.
class KdeFixture : public ::testing::Test {
protected:
    // Called before the session is built, so an override can still change how KWin starts.
    virtual void Configure(KWinSession::Options&) {}

    void SetUp() override {
        if (const std::string why = KWinSession::Unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        KWinSession::Options options;
        Configure(options);
        m_kwin = std::make_unique<KWinSession>(options);
        ASSERT_EQ(m_kwin->Error(), "");
        // Must come before Open, which connects from this process.
        m_kwin->EnterHere();
        // Neither callback does any work: the first returns an empty handle without keeping its
        // function, the second answers false for every id.
        m_desktop = std::make_unique<KdeDesktop>(
            [](int, std::function<void()>) { return std::shared_ptr<void>(); },
            [](std::uint64_t) { return false; });
        std::string error;
        ASSERT_TRUE(m_desktop->Open(error)) << error << "\n" << m_kwin->Log();
    }

    void TearDown() override {
        // Clients go before their compositor: first the backend, then the targets, KWin last.
        // After a skipped SetUp these are null or empty, which reset and clear accept.
        m_desktop.reset();
        m_targets.clear();
        m_kwin.reset();
    }

    // The window of the process once KWin reports it, by pid.
    WindowId WaitForWindowOf(int pid,
                             std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<ListedWindow> windows;
            std::string error;
            // A failed listing is not an error here, just another try until the deadline.
            if (m_desktop->ListWindows(windows, error)) {
                for (const ListedWindow& listed : windows) {
                    const auto window = m_desktop->FindWindow(listed.id);
                    if (window && window->pid == pid) {
                        return listed.id;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return kNoWindow;
    }

    // Waits until the window has the keyboard focus (KWin activates a new window as it maps).
    bool WaitForeground(WindowId window) {
        // 250 tries of 20 ms: about 5 seconds at least.
        for (int i = 0; i < 250; ++i) {
            if (m_desktop->GetForegroundWindow() == window) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // A Wayland sample target; its window id once KWin reports it.
    std::pair<SampleTargetProcess*, WindowId> StartTarget(std::vector<std::string> args) {
        const std::string log = m_folder / ("target" + std::to_string(m_targets.size()) + ".log");
        SampleTargetProcess::Launch launch;
        launch.environment = m_kwin->Environment();
        // Held by pointer, so the address returned to the test stays valid when a later target
        // makes the vector grow.
        m_targets.push_back(std::make_unique<SampleTargetProcess>(
            std::string(LC_BUILD_DIR) + "/sample-target-wayland", "LC_UNUSED=", log,
            std::move(args), launch));
        SampleTargetProcess& target = *m_targets.back();
        // A failed check does not stop this function, so callers test the returned id against
        // kNoWindow.
        EXPECT_TRUE(target.WaitReady()) << "the Wayland sample target did not come up";
        const WindowId window = WaitForWindowOf(target.Process().Pid());
        EXPECT_NE(window, kNoWindow);
        return {&target, window};
    }

    static sample_target::Rgb PixelAt(const ScreenBitmap& frame, int x, int y) {
        // Four bytes a pixel, blue first: x = 2 starts at byte 8, and bytes 10, 20, 30 read as red
        // 30, green 20, blue 10.
        const std::uint8_t* p = frame.Row(y) + x * 4;
        return {p[2], p[1], p[0]};
    }

    TempDir m_folder;
    std::unique_ptr<KWinSession> m_kwin;
    std::unique_ptr<KdeDesktop> m_desktop;
    std::vector<std::unique_ptr<SampleTargetProcess>> m_targets;
};
