// A headless GNOME session (mutter, or gnome-shell with our extension) with the Wayland sample
// target in it, and the GNOME desktop backend of this process connected to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GnomeSession.h"
#include "SampleTargetProcess.h"
#include "TempDir.h"
#include "base/Keys.h"
#include "desktop/gnome/GnomeDesktop.h"
#include "tools/SampleTargetLayout.h"

// The colour of a pixel of a 32-bit frame.
inline sample_target::Rgb PixelAt(const ScreenBitmap& frame, int x, int y) {
    const std::uint8_t* p = frame.Row(y) + x * 4;
    return {p[2], p[1], p[0]};
}

class GnomeFixture : public ::testing::Test {
protected:
    virtual void Configure(GnomeSession::Options&) {}

    void SetUp() override {
        GnomeSession::Options options;
        Configure(options);
        if (const std::string why = GnomeSession::Unavailable(options); !why.empty()) {
            GTEST_SKIP() << why;
        }
        m_session = std::make_unique<GnomeSession>(options);
        ASSERT_EQ(m_session->Error(), "");
        m_session->EnterHere();
        // No X window of ours is in front: a Wayland window has the focus.
        m_desktop = std::make_unique<GnomeDesktop>([] { return kNoWindow; },
                                                   [](WindowId) { return false; });
        std::string error;
        ASSERT_TRUE(m_desktop->Open(error)) << error;
    }

    void TearDown() override {
        m_desktop.reset();
        m_targets.clear();
        m_session.reset();
    }

    // A Wayland sample target, once it has drawn its first layer.
    SampleTargetProcess* StartTarget(std::vector<std::string> args) {
        const std::string log = m_folder / ("target" + std::to_string(m_targets.size()) + ".log");
        SampleTargetProcess::Launch launch;
        launch.environment = m_session->Environment();
        m_targets.push_back(std::make_unique<SampleTargetProcess>(
            std::string(LC_BUILD_DIR) + "/sample-target-wayland", "LC_UNUSED=", log,
            std::move(args), launch));
        SampleTargetProcess& target = *m_targets.back();
        EXPECT_TRUE(target.WaitReady()) << "the Wayland sample target did not come up";
        return &target;
    }

    static KeyChord Chord(const char* description) {
        KeySequence keys;
        std::string error;
        EXPECT_TRUE(ParseKeys(description, keys, error)) << error;
        return keys.empty() ? KeyChord{} : keys.front();
    }

    TempDir m_folder;
    std::unique_ptr<GnomeSession> m_session;
    std::unique_ptr<GnomeDesktop> m_desktop;
    std::vector<std::unique_ptr<SampleTargetProcess>> m_targets;
};
