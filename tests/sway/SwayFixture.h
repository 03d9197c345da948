// A headless sway with the Wayland sample target in it, and the sway desktop backend of this
// process connected to it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SampleTargetProcess.h"
#include "SwaySession.h"
#include "TempDir.h"
#include "desktop/sway/SwayDesktop.h"
#include "tools/SampleTargetLayout.h"

class SwayFixture : public ::testing::Test {
protected:
    // Sway's colours for the focused window's title bar: its edge and its inside
    // (client.focused).
    static constexpr sample_target::Rgb kFocusedTitleEdge{0x4C, 0x78, 0x99};
    static constexpr sample_target::Rgb kFocusedTitleBar{0x28, 0x55, 0x77};

    // The output as the test wants it.
    virtual void Configure(SwaySession::Options&) {}

    void SetUp() override {
        if (const std::string why = SwaySession::Unavailable(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        SwaySession::Options options;
        // Sway gives a window that floats from the start no decoration of its own.
        options.config = "for_window [app_id=\"sample-target\"] border normal 2";
        Configure(options);
        m_sway = std::make_unique<SwaySession>(options);
        ASSERT_EQ(m_sway->Error(), "");
        m_sway->ShareFolder(m_folder.Path());
        m_sway->EnterHere();
        m_desktop = std::make_unique<SwayDesktop>(
            [](int, std::function<void()>) { return std::shared_ptr<void>(); },
            [](std::uint64_t) { return false; });
        std::string error;
        ASSERT_TRUE(m_desktop->Open(error)) << error;
    }

    void TearDown() override {
        m_desktop.reset();
        m_targets.clear();
        m_sway.reset();
    }

    // A Wayland sample target; its window id (the view) once it shows.
    std::pair<SampleTargetProcess*, WindowId> StartTarget(std::vector<std::string> args) {
        const std::string log = m_folder / ("target" + std::to_string(m_targets.size()) + ".log");
        SampleTargetProcess::Launch launch;
        launch.launcher = m_sway->Launcher();
        launch.environment = m_sway->Environment();
        m_targets.push_back(std::make_unique<SampleTargetProcess>(
            std::string(LC_BUILD_DIR) + "/sample-target-wayland", "LC_UNUSED=", log,
            std::move(args), launch));
        SampleTargetProcess& target = *m_targets.back();
        EXPECT_TRUE(target.WaitReady()) << "the Wayland sample target did not come up";
        const auto view = m_sway->WaitForView(target.Process().Pid());
        EXPECT_TRUE(view.has_value());
        return {&target, view ? static_cast<WindowId>(view->id) : kNoWindow};
    }

    // Moves the floating view so that its outer frame's top-left corner (the title bar's) is at
    // x, y of the layout; the view once the tree shows it there.
    std::optional<SwaySession::View> MoveTo(WindowId window, int pid, int x, int y) {
        if (!m_sway->Command("[con_id=" + std::to_string(window) + "] move absolute position " +
                             std::to_string(x) + " " + std::to_string(y))) {
            return std::nullopt;
        }
        for (int i = 0; i < 250; ++i) {
            const auto view = m_sway->FindView(pid);
            if (view && view->x == x && view->y - view->decoHeight == y) {
                return view;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // Waits until the watch tells of a change: a flush takes in what has come and says whether
    // anything changed (a report from the UI's loop counts as well).
    static bool Reported(IWindowWatch& watch, bool& changed, std::chrono::milliseconds timeout) {
        for (auto waited = std::chrono::milliseconds(0); waited < timeout && !changed;
             waited += std::chrono::milliseconds(20)) {
            changed = watch.Flush() || changed;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return changed;
    }

    static sample_target::Rgb PixelAt(const ScreenBitmap& frame, int x, int y) {
        const std::uint8_t* p = frame.Row(y) + x * 4;
        return {p[2], p[1], p[0]};
    }

    TempDir m_folder;
    std::unique_ptr<SwaySession> m_sway;
    std::unique_ptr<SwayDesktop> m_desktop;
    std::vector<std::unique_ptr<SampleTargetProcess>> m_targets;
};
