// Auto pause over the in-memory platform, on the test's own clock: after a next key the next step
// runs once the target shows its next layer and has stopped drawing it, or when the pause runs
// out. Each case runs with the backend's watch and without one (the wait then looks itself).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "SimMainWindowTest.h"
#include "TempDir.h"
#include "app/CaptureApp.h"
#include "capture/CaptureDlg.h"
#include "res/resource.h"
#include "ui/sim/SimDialogPeer.h"
#include "ui/sim/SimPlatform.h"

namespace {

constexpr int kPause = 2000;
constexpr int kFirstStepMs = 500;

class AutoPauseTest : public SimMainWindowTest<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override {
        SimMainWindowTest::SetUp();
        sim.SetWatchable(GetParam());
        app.m_nPause = kPause;
        app.m_bAutoPause = 1;
    }

    // Opens the main window, lets the user pick `target`, runs `during` once frame 1 has been
    // saved and its Page Down sent, then closes the window.
    void RunOn(WindowId target, const std::function<void(CCaptureDlg&)>& during) {
        Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
            StartOn(peer, target);
            // The target already shows its first layer, so Home changes nothing: the first step
            // waits the longest wait, as a step does whose layer never looks new.
            sim.Advance(std::max(kFirstStepMs, kPause));
            ASSERT_EQ(peer.GetCaption(), "saved: " + Frame(1));
            during(dlg);
        });
    }

    // Moves the clock on until the next step begins; the milliseconds that took, or -1 when no
    // step came within the pause and a little more.
    int MsToNextStep(CCaptureDlg& dlg) {
        const int before = dlg.Run()->m_nCounter;
        for (int ms = 1; ms <= kPause + kSettleMs; ++ms) {
            sim.Advance(1);
            if (dlg.Run()->m_nCounter != before) {
                return ms;
            }
        }
        return -1;
    }
};

TEST_P(AutoPauseTest, NextStepComesOnceTheNewLayerIsDrawnAndSettled) {
    for (const int drawDelayMs : {0, 150}) { // the pixels follow the title this much later
        SCOPED_TRACE("draw delay " + std::to_string(drawDelayMs));
        const WindowId target = sim.AddLayeredWindow({"A", "B", "C"}, 640, 480, drawDelayMs);
        RunOn(target, [&](CCaptureDlg& dlg) {
            for (int frame = 2; frame <= 3; ++frame) {
                const int waited = MsToNextStep(dlg);
                EXPECT_GE(waited, drawDelayMs + kSettleMs) << "before frame " << frame;
                EXPECT_LE(waited, drawDelayMs + kSettleMs + kWatchPollMs)
                    << "before frame " << frame;
            }
            // After the last layer nothing changes: that wait runs to the pause, and the stop
            // rule ends the run.
            EXPECT_EQ(MsToNextStep(dlg), kPause);
            EXPECT_EQ(dlg.Run()->m_nCounter, 4);
            EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP));
            EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_SETTLE));
            EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WATCH_POLL));
            EXPECT_EQ(sim.WatchCount(), 0) << "the watch outlived the run";
        });
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(FrameColour(n), SimPlatform::LayerColour(n - 1)) << "frame " << n;
        }
    }
}

TEST_P(AutoPauseTest, PauseEndsTheWaitWhenTheLayerNeverLooksNew) {
    // New titles over pixels that never change: the wait cannot tell that the layer is there.
    const WindowId target = sim.AddWindow("A");
    sim.Window(target).onKey = [&](SimWindow&, const KeyChord& key) {
        sim.SetTitle(target, key.name == "Home" ? "A" : sim.Window(target).title + "+");
    };
    RunOn(target, [&](CCaptureDlg& dlg) {
        EXPECT_EQ(MsToNextStep(dlg), kPause);
        EXPECT_EQ(dlg.GetWindowText(), "saved: " + Frame(2));
    });
}

TEST_P(AutoPauseTest, UnderThePictureRuleNewPixelsAloneEndTheWait) {
    constexpr int kDrawDelay = 100;
    for (const std::int32_t stopRule : {STOP_RULE_PICTURE, STOP_RULE_TITLE}) {
        SCOPED_TRACE("stop rule " + std::to_string(stopRule));
        app.m_nStopRule = stopRule;
        // One title for every layer; the pixels change some time after the key.
        const WindowId target = sim.AddLayeredWindow({"same", "same"}, 640, 480, kDrawDelay);
        RunOn(target, [&](CCaptureDlg& dlg) {
            const int waited = MsToNextStep(dlg);
            if (stopRule == STOP_RULE_PICTURE) {
                EXPECT_GE(waited, kDrawDelay + kSettleMs);
                EXPECT_LE(waited, kDrawDelay + kSettleMs + kWatchPollMs);
            } else {
                EXPECT_EQ(waited, kPause) << "the title never changed";
            }
        });
    }
}

// Without a watch the wait looks by grabbing; with one it grabs only once something changed.
using AutoPauseWatchedTest = AutoPauseTest;

TEST_P(AutoPauseWatchedTest, NothingIsGrabbedWhileNothingChanges) {
    const WindowId target = sim.AddLayeredWindow({"A", "B"});
    RunOn(target, [&](CCaptureDlg& dlg) {
        ASSERT_EQ(MsToNextStep(dlg), kSettleMs);
        // The last layer: the key changes nothing, so nothing is grabbed until the pause ends.
        const int grabs = sim.GrabCount();
        sim.Advance(kPause - 1);
        EXPECT_EQ(sim.GrabCount(), grabs);
    });
}

INSTANTIATE_TEST_SUITE_P(Backends, AutoPauseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Watched" : "Polled";
                         });
INSTANTIATE_TEST_SUITE_P(Backends, AutoPauseWatchedTest, ::testing::Values(true));

} // namespace
