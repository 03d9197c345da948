// The main window and its capture sequencer, run on the in-memory platform with the test's
// own clock: every state and transition of a run, the stop rule, failed saves, collapse and
// position handling.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "TempDir.h"
#include "app/CaptureApp.h"
#include "capture/CaptureDlg.h"
#include "platform/sim/SimDialogPeer.h"
#include "platform/sim/SimPlatform.h"
#include "res/resource.h"

namespace {

class CaptureDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPlatform(&sim);
        app.SetDefaults();
        app.m_sImgBase = dir / "f";
        app.m_nImgType = IMAGE_TYPE_BMP;
        app.m_nX = 0;
        app.m_nY = 0;
        app.m_nW = 4;
        app.m_nH = 2;
        app.m_nPause = 100;
    }
    void TearDown() override {
        sim.SetModalScript(nullptr);
        SetPlatform(nullptr);
    }

    // Opens the main window; `user` acts while it is open. The window is closed afterwards
    // (Escape) if the user left it open. Nested dialogs go to `nested`.
    void Run(const std::function<void(SimDialogPeer&, CCaptureDlg&)>& user) {
        CCaptureDlg dlg;
        app.m_pMainWnd = &dlg;
        sim.SetModalScript([&](SimDialogPeer& peer) {
            if (&peer.Owner() == &dlg) {
                user(peer, dlg);
                if (!peer.Ended()) {
                    peer.PressEscape();
                }
            } else if (nested) {
                nested(peer);
            }
        });
        result = dlg.DoModal();
        app.m_pMainWnd = nullptr;
    }

    std::string Frame(int n, const char* ext = ".bmp") const {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", n);
        return app.m_sImgBase + digits + ext;
    }

    // Colour of the top-left pixel of a 32-bit BMP frame, as 0xRRGGBB.
    static std::uint32_t TopLeftColour(const std::string& path, int height) {
        const std::string bytes = ReadWholeFile(path);
        const size_t rowSize = 4 * 4;                                         // 4 pixels of 4 bytes
        const size_t offset = 54 + rowSize * static_cast<size_t>(height - 1); // bottom-up
        if (bytes.size() < offset + 3) {
            return 0xFFFFFFFF;
        }
        auto b = [&](size_t i) { return static_cast<std::uint8_t>(bytes[offset + i]); };
        return (static_cast<std::uint32_t>(b(2)) << 16) | (b(1) << 8) | b(0);
    }

    // Start, then the user activates `target` and the first poll finds it.
    void StartOn(SimDialogPeer& peer, WindowId target) {
        peer.Click(IDC_START);
        sim.SetForeground(target);
        sim.Advance(1000);
    }

    // A viewer whose layers have these titles and fill the window with these colours: the first
    // key named shows layer 1, the next key the following one (on the last: the first again
    // with wrap, else the last); other keys do nothing.
    WindowId AddViewer(const std::vector<std::string>& titles,
                       const std::vector<std::uint32_t>& colours, Key next = Key::PageDown,
                       bool wrap = false, Key first = Key::Home) {
        const WindowId id = sim.AddWindow("before the first key", 4, 2);
        auto layer = std::make_shared<int>(-1);
        sim.Window(id).onKey = [=](SimWindow& window, Key key) {
            const int count = static_cast<int>(titles.size());
            if (key == first) {
                *layer = 0;
            } else if (key == next) {
                *layer = *layer + 1 < count ? *layer + 1 : (wrap ? 0 : *layer);
            } else {
                return;
            }
            window.title = titles[static_cast<std::size_t>(std::max(*layer, 0))];
            std::fill(window.pixels.begin(), window.pixels.end(),
                      colours[static_cast<std::size_t>(std::max(*layer, 0))]);
        };
        return id;
    }

    // Frames 1, 2, ... on disk, counted up to the first one missing; the folder emptied after.
    int TakeFrames() {
        int frames = 0;
        while (std::filesystem::exists(Frame(frames + 1))) {
            ++frames;
        }
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        return frames;
    }

    // Start, the target found, then time enough for `steps` steps; the run must have ended.
    void RunToTheEnd(WindowId target, int steps) {
        Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
            StartOn(peer, target);
            sim.Advance(500 + 100 * steps);
            EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
            EXPECT_EQ(peer.GetCaption(), "Layercopier 0.2.1");
            EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP));
            EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
        });
    }

    SimPlatform sim;
    TempDir dir;
    CCaptureApp& app = CaptureApp();
    std::function<void(SimDialogPeer&)> nested;
    int result = 0;
};

TEST_F(CaptureDlgTest, ThreeLayersGiveThreeFramesThenTheRunEnds) {
    const WindowId target = sim.AddLayeredWindow({"A", "B", "C"});
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        EXPECT_EQ(peer.GetCaption(), "Layercopier 0.2.1");
        peer.Click(IDC_START);
        EXPECT_EQ(peer.GetItemText(IDC_START), "Click onto Render Display!");
        EXPECT_EQ(sim.TimerPeriod(dlg, TIMER_WAIT_TARGET), 1000);
        EXPECT_EQ(peer.GetCaption(), "Layercopier 0.2.1");

        sim.SetForeground(target);
        sim.Advance(999);
        EXPECT_TRUE(sim.Window(target).keys.empty()) << "polled before one second";
        sim.Advance(1);
        EXPECT_EQ(sim.Window(target).keys, std::vector<Key>{Key::Home});
        EXPECT_EQ(peer.GetItemText(IDC_START), "working...");
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
        EXPECT_EQ(sim.TimerPeriod(dlg, TIMER_STEP), 500);

        sim.Advance(500);
        EXPECT_EQ(peer.GetCaption(), "saved: " + Frame(1));
        EXPECT_EQ(sim.TimerPeriod(dlg, TIMER_STEP), 100);
        sim.Advance(100);
        sim.Advance(100);
        EXPECT_EQ(peer.GetCaption(), "saved: " + Frame(3));
        sim.Advance(100);
        EXPECT_EQ(peer.GetCaption(), "Layercopier 0.2.1");
        EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP));
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
    });

    const std::vector<Key> keys{Key::Home, Key::PageDown, Key::PageDown, Key::PageDown};
    EXPECT_EQ(sim.Window(target).keys, keys);
    // Each frame shows the layer that was up when it was grabbed, before its Page Down.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(TopLeftColour(Frame(n), 2), SimPlatform::LayerColour(n - 1)) << "frame " << n;
    }
    EXPECT_FALSE(std::filesystem::exists(Frame(4)));
}

TEST_F(CaptureDlgTest, StopRuleCountsFramesUntilTheTitleStaysTheSame) {
    struct Case {
        std::vector<std::string> titles; // the first is shown after Home
        int frames;
    };
    const Case cases[] = {
        {{"A", "B", "C"}, 3},
        {{"A", "A", "B"}, 1},            // the repeated title ends the run unsaved
        {{"A", "B", "B", "C"}, 2},       //
        {{"Layercopier 0.2.1", "B"}, 0}, // the main window's own caption
        {{"only"}, 1},                   // a target that never changes
    };
    for (const Case& c : cases) {
        const WindowId target = sim.AddLayeredWindow(c.titles);
        sim.Window(target).title = "before Home";
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        Run([&](SimDialogPeer& peer, CCaptureDlg&) {
            StartOn(peer, target);
            sim.Advance(500 + 100 * static_cast<int>(c.titles.size() + 2));
            EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
        });
        int frames = 0;
        while (std::filesystem::exists(Frame(frames + 1))) {
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.titles.front() << " ... (" << c.titles.size() << ")";
    }
}

// A viewer that wraps around: Page Down on the last layer shows the first one again. The run
// ends when a frame has frame 1's title and frame 1's pixels, before saving it.
TEST_F(CaptureDlgTest, AViewerThatWrapsAroundEndsWhenItShowsTheFirstLayerAgain) {
    struct Case {
        const char* what;
        std::vector<std::string> titles;    // the first is shown after Home
        std::vector<std::uint32_t> colours; // each layer's pixels
        int frames;
    };
    const Case cases[] = {
        {"three layers", {"A", "B", "C"}, {0x110000, 0x220000, 0x330000}, 3},
        {"frame 1's title, other pixels", {"A", "B", "A"}, {0x110000, 0x220000, 0x330000}, 3},
        {"frame 1's pixels, another title", {"A", "B", "C"}, {0x110000, 0x220000, 0x110000}, 3},
        {"one layer", {"A"}, {0x110000}, 1},
    };
    for (const Case& c : cases) {
        const WindowId target = sim.AddWindow("before Home", 4, 2);
        auto layer = std::make_shared<int>(0);
        sim.Window(target).onKey = [&c, layer](SimWindow& window, Key key) {
            const int count = static_cast<int>(c.titles.size());
            *layer = key == Key::Home ? 0 : (*layer + 1) % count;
            window.title = c.titles[static_cast<std::size_t>(*layer)];
            std::fill(window.pixels.begin(), window.pixels.end(),
                      c.colours[static_cast<std::size_t>(*layer)]);
        };
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
            StartOn(peer, target);
            sim.Advance(500 + 100 * static_cast<int>(c.titles.size() + 3));
            EXPECT_EQ(peer.GetItemText(IDC_START), "Start!") << c.what;
            EXPECT_EQ(peer.GetCaption(), "Layercopier 0.2.1") << c.what;
            EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP)) << c.what;
        });
        int frames = 0;
        while (std::filesystem::exists(Frame(frames + 1))) {
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(sim.Window(target).keys.size(), static_cast<std::size_t>(c.frames + 1)) << c.what;
        EXPECT_TRUE(sim.MessageBoxes().empty()) << c.what;
    }
}

// The picture rule ends a run when a step grabs the very picture the frame before showed,
// whatever the title does; the title rule, the default, never looks at the pixels.
TEST_F(CaptureDlgTest, EachStopRuleEndsTheRunWhereItsOwnSignStaysTheSame) {
    struct Case {
        const char* what;
        std::int32_t rule;
        std::vector<std::string> titles; // the first is shown after Home
        std::vector<std::uint32_t> colours;
        bool wrap;
        int frames;
    };
    const std::uint32_t a = 0x110000, b = 0x220000, c = 0x330000, d = 0x440000;
    const std::vector<std::string> doc(4, "Doc");
    const Case cases[] = {
        {"picture: a title that never changes", STOP_RULE_PICTURE, doc, {a, b, c, d}, false, 4},
        {"picture: the same picture twice", STOP_RULE_PICTURE, doc, {a, b, b, c}, false, 2},
        {"picture: titles change, picture stays",
         STOP_RULE_PICTURE,
         {"A", "B", "C"},
         {a, b, b},
         false,
         2},
        {"picture: a wrapping document", STOP_RULE_PICTURE, doc, {a, b, c, d}, true, 4},
        {"picture: one layer", STOP_RULE_PICTURE, {"Doc"}, {a}, false, 1},
        {"picture: our own title", STOP_RULE_PICTURE, {"Layercopier 0.2.1", "B"}, {a, b}, false, 0},
        {"title: the picture stays, titles change",
         STOP_RULE_TITLE,
         {"A", "B", "C"},
         {a, a, a},
         false,
         3},
        {"title: a title that never changes", STOP_RULE_TITLE, doc, {a, b, c, d}, false, 1},
    };
    for (const Case& each : cases) {
        app.m_nStopRule = each.rule;
        const WindowId target = AddViewer(each.titles, each.colours, Key::PageDown, each.wrap);
        RunToTheEnd(target, static_cast<int>(each.titles.size()) + 3);
        const int frames = TakeFrames();
        EXPECT_EQ(frames, each.frames) << each.what;
        // One next key per frame saved; the last one's step ended the run unsaved.
        EXPECT_EQ(sim.Window(target).keys.size(), static_cast<std::size_t>(each.frames + 1))
            << each.what;
        EXPECT_TRUE(sim.MessageBoxes().empty()) << each.what;
    }
}

// The keys come from the settings: any key of the list as the next one, any or none as the
// first. Without a first key the run starts from the layer the target shows.
TEST_F(CaptureDlgTest, TheChosenKeysDriveTheRun) {
    struct Case {
        const char* firstKey;
        const char* nextKey;
        Key first, next;
        std::vector<Key> sent;
    };
    const Case cases[] = {
        {"Home", "Right", Key::Home, Key::Right, {Key::Home, Key::Right, Key::Right, Key::Right}},
        {"End", "n", Key::End, Key::N, {Key::End, Key::N, Key::N, Key::N}},
        {"Prior",
         "Next",
         Key::PageUp,
         Key::PageDown,
         {Key::PageUp, Key::PageDown, Key::PageDown, Key::PageDown}},
        {"", "space", Key::Home, Key::Space, {Key::Space, Key::Space, Key::Space}},
    };
    for (const Case& c : cases) {
        app.m_sFirstKey = c.firstKey;
        app.m_sNextKey = c.nextKey;
        const WindowId target = AddViewer({"A", "B", "C"}, {1, 2, 3}, c.next, false, c.first);
        if (*c.firstKey == '\0') {
            sim.Window(target).onKey(sim.Window(target), c.first); // already on layer 1
        }
        Run([&](SimDialogPeer& peer, CCaptureDlg&) {
            StartOn(peer, target);
            EXPECT_EQ(peer.GetItemText(IDC_START), "working...") << c.firstKey;
            sim.Advance(499);
            EXPECT_FALSE(std::filesystem::exists(Frame(1))) << c.firstKey;
            sim.Advance(1 + 100 * 4);
            EXPECT_EQ(peer.GetItemText(IDC_START), "Start!") << c.firstKey;
        });
        EXPECT_EQ(sim.Window(target).keys, c.sent) << c.firstKey << " " << c.nextKey;
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(TopLeftColour(Frame(n), 2), static_cast<std::uint32_t>(n)) << c.nextKey;
        }
        EXPECT_EQ(TakeFrames(), 3) << c.firstKey << " " << c.nextKey;
    }
}

// A key that cannot be sent is named in the caption as the user knows it.
TEST_F(CaptureDlgTest, AChosenKeyThatCannotBeSentIsNamedInTheCaption) {
    app.m_sFirstKey = "Return";
    const WindowId target = AddViewer({"A", "B"}, {1, 2}, Key::PageDown, false, Key::Return);
    sim.Window(target).keyFailure = "the keyboard map has no key for Return";
    Run([&](SimDialogPeer& peer, CCaptureDlg&) {
        StartOn(peer, target);
        EXPECT_EQ(peer.GetCaption(), "key failed: Enter");
    });
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_NE(sim.MessageBoxes()[0].text.find("The key Enter could not be sent"),
              std::string::npos);
}

// The frame cap saves the frame that reaches it and ends the run there, as the stop rule does:
// no key after it. 0 and negative caps are no limit.
TEST_F(CaptureDlgTest, TheFrameCapEndsTheRunWithTheFrameThatReachesIt) {
    const std::vector<std::string> titles = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    const std::vector<std::uint32_t> colours = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const std::int32_t rule : {STOP_RULE_TITLE, STOP_RULE_PICTURE}) {
        for (const auto& [cap, frames] :
             {std::pair{3, 3}, {1, 1}, {10, 10}, {12, 10}, {0, 10}, {-1, 10}}) {
            app.m_nStopRule = rule;
            app.m_nMaxFrames = cap;
            const WindowId target = AddViewer(titles, colours);
            RunToTheEnd(target, 13);
            EXPECT_EQ(TakeFrames(), frames) << "cap " << cap << ", rule " << rule;
            const std::size_t keys = static_cast<std::size_t>(cap == frames ? frames : frames + 1);
            EXPECT_EQ(sim.Window(target).keys.size(), keys) << "cap " << cap << ", rule " << rule;
        }
    }
}

TEST_F(CaptureDlgTest, WaitingGoesOnWhileNoOtherWindowIsActive) {
    const WindowId target = sim.AddLayeredWindow({"A", "B"});
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        peer.Click(IDC_START);
        sim.Advance(3000); // the main window itself is active
        sim.SetForeground(kNoWindow);
        sim.Advance(2000); // nothing is active
        EXPECT_TRUE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
        EXPECT_EQ(peer.GetItemText(IDC_START), "Click onto Render Display!");
        EXPECT_TRUE(sim.Window(target).keys.empty());

        // Start again while waiting: the one-second period begins anew.
        sim.Advance(600);
        peer.Click(IDC_START);
        sim.SetForeground(target);
        sim.Advance(900);
        EXPECT_TRUE(sim.Window(target).keys.empty());
        sim.Advance(100);
        EXPECT_EQ(sim.Window(target).keys, std::vector<Key>{Key::Home});
    });
}

TEST_F(CaptureDlgTest, AFailedSaveEndsTheRunAndSaysSo) {
    app.m_sImgBase = dir / "missing/f";
    const WindowId target = sim.AddLayeredWindow({"A", "B"});
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        StartOn(peer, target);
        sim.Advance(500);
        EXPECT_EQ(peer.GetCaption(), "save failed: " + Frame(1));
        EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP));
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
    });
    EXPECT_EQ(sim.Window(target).keys, std::vector<Key>{Key::Home}) << "no Page Down";
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_NE(sim.MessageBoxes()[0].text.find(Frame(1)), std::string::npos);
    // What the user can do about it.
    EXPECT_NE(sim.MessageBoxes()[0].text.find("Check the target path in Cfg"), std::string::npos);
    EXPECT_EQ(sim.MessageBoxes()[0].icon, MessageBoxIcon::Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(CaptureDlgTest, AFailedSaveWhileAlsoWaitingStopsBothTimers) {
    const WindowId target = sim.AddLayeredWindow({"A", "B", "C"});
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        StartOn(peer, target);
        sim.Advance(500);
        peer.Click(IDC_START); // waiting and stepping at once
        sim.FailGrabs("the X server refused the grab");
        sim.Advance(100);
        EXPECT_EQ(peer.GetCaption(), "save failed: " + Frame(2));
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP));
    });
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_NE(sim.MessageBoxes()[0].text.find("the X server refused the grab"), std::string::npos);
}

TEST_F(CaptureDlgTest, TargetClosedDuringARunIsAFailedSave) {
    const WindowId target = sim.AddLayeredWindow({"A", "B", "C"});
    Run([&](SimDialogPeer& peer, CCaptureDlg&) {
        StartOn(peer, target);
        sim.Advance(500);
        sim.CloseWindow(target);
        sim.Advance(100);
        EXPECT_EQ(peer.GetCaption(), "save failed: " + Frame(2));
        EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
    });
    EXPECT_TRUE(std::filesystem::exists(Frame(1)));
    EXPECT_FALSE(std::filesystem::exists(Frame(2)));
    EXPECT_EQ(sim.MessageBoxes().size(), 1u);
}

// From the moment a run finds its target the backend may hold resources for its grabs; they
// are let go however the run ends.
TEST_F(CaptureDlgTest, WhatTheGrabsHoldIsLetGoHoweverTheRunEnds) {
    const struct {
        const char* end;
        std::function<void(SimDialogPeer&, WindowId)> endRun;
    } cases[] = {
        {"the title stays", [&](SimDialogPeer&, WindowId) { sim.Advance(300); }},
        {"a failed save",
         [&](SimDialogPeer&, WindowId) {
             sim.FailGrabs("the X server refused the grab");
             sim.Advance(100);
         }},
        {"the window closed", [&](SimDialogPeer& peer, WindowId) { peer.CloseBox(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        sim.FailGrabs("");
        const WindowId target = sim.AddLayeredWindow({"A", "B"});
        Run([&](SimDialogPeer& peer, CCaptureDlg&) {
            StartOn(peer, target);
            EXPECT_EQ(sim.HeldGrabs(), std::set<WindowId>{target});
            sim.Advance(500);
            c.endRun(peer, target);
            EXPECT_TRUE(sim.HeldGrabs().empty());
        });
    }
}

TEST_F(CaptureDlgTest, ClosingTheWindowStopsTheRunAndStoresThePosition) {
    const WindowId target = sim.AddLayeredWindow({"A", "B", "C", "D"});
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        StartOn(peer, target);
        sim.Advance(500);
        peer.MoveWindow({70, 80, 70 + 233, 80 + 44}, true);
        peer.CloseBox();
        EXPECT_TRUE(peer.Ended());
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP));
        sim.Advance(5000);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(app.m_nDlgX, 70);
    EXPECT_EQ(app.m_nDlgY, 80);
    EXPECT_TRUE(std::filesystem::exists(Frame(1)));
    EXPECT_FALSE(std::filesystem::exists(Frame(2)));
}

TEST_F(CaptureDlgTest, ConfigDialogChangesReachTheNextStepWhileFramesGoOn) {
    const WindowId target = sim.AddLayeredWindow({"A", "B", "C", "D", "E"});
    nested = [&](SimDialogPeer& config) {
        sim.Advance(100); // a step while the dialog is open
        config.Type(IDC_IMGBASE, dir / "g");
        config.Click(IDC_JPG);
        config.Type(IDC_PAUSE, "250ms");
        config.Click(IDOK);
    };
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        StartOn(peer, target);
        sim.Advance(500);
        peer.Click(IDC_CFG);
        EXPECT_EQ(sim.TimerPeriod(dlg, TIMER_STEP), 100) << "re-armed before the dialog closed";
        sim.Advance(100);
        EXPECT_EQ(sim.TimerPeriod(dlg, TIMER_STEP), 250);
    });
    EXPECT_TRUE(std::filesystem::exists(dir / "f0002.bmp")) << "saved while the dialog was open";
    EXPECT_TRUE(std::filesystem::exists(dir / "g0003.jpg"));
}

// Start pressed during a run: the click activates the main window itself, whose caption
// ("saved: ...") differs from the target's title. That once made the poll take the main window
// as the target and capture it without end. Our windows are passed over while the first run's
// steps go on; the next foreign window the user activates restarts the run at frame 1.
TEST_F(CaptureDlgTest, StartWhileSteppingWaitsForTheNextForeignWindowAndRestartsThere) {
    app.m_nPause = 300;
    const WindowId target = sim.AddLayeredWindow({"A", "B", "C", "D", "E", "F", "G", "H"});
    const WindowId other = sim.AddWindow("Other", 64, 64, 0x123456);
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        StartOn(peer, target);
        sim.Advance(500); // frame 1
        sim.SetForeground(peer.GetWindowId());
        peer.Click(IDC_START);
        EXPECT_TRUE(sim.TimerRunning(dlg, TIMER_STEP)) << "Start leaves the step timer running";
        sim.Advance(2000); // two polls find the main window; the target's steps go on
        EXPECT_TRUE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
        EXPECT_EQ(peer.GetItemText(IDC_START), "Click onto Render Display!");

        sim.SetForeground(other);
        sim.Advance(1000);
        EXPECT_EQ(sim.Window(other).keys, std::vector<Key>{Key::Home});
        EXPECT_EQ(peer.GetItemText(IDC_START), "working...");
        sim.Advance(500 + 300);
        EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
        EXPECT_EQ(peer.GetCaption(), "Layercopier 0.2.1");
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP));
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
    });
    EXPECT_EQ(TopLeftColour(Frame(1), 2), 0x123456u) << "the run began again on the other window";
    EXPECT_TRUE(std::filesystem::exists(Frame(4))) << "frames of the first run went on";
    EXPECT_EQ(sim.Window(other).keys, (std::vector<Key>{Key::Home, Key::PageDown}));
    EXPECT_TRUE(sim.MessageBoxes().empty());
}

// A dialog or message box of ours in the foreground while waiting is no target: the wait goes
// on, and the window the user activates afterwards is taken.
TEST_F(CaptureDlgTest, OurDialogsAndMessageBoxesAreNeverTheTarget) {
    const WindowId target = sim.AddLayeredWindow({"A", "B"});
    const int opener[] = {IDC_CFG, IDC_INFO};
    for (const int button : opener) {
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        nested = [&](SimDialogPeer& config) {
            sim.Advance(3000);
            config.PressEscape();
        };
        sim.SetMessageBoxScript([&](const SimMessageBox& box) {
            EXPECT_EQ(sim.GetForegroundWindow(), box.window);
            sim.Advance(3000);
        });
        Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
            peer.Click(IDC_START);
            peer.Click(button); // active when the polls come
            EXPECT_TRUE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET)) << button;
            EXPECT_EQ(peer.GetItemText(IDC_START), "Click onto Render Display!");
            EXPECT_FALSE(std::filesystem::exists(Frame(1)));
            sim.SetForeground(target);
            sim.Advance(1000 + 500 + 100 + 100);
            EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
        });
        sim.SetMessageBoxScript(nullptr);
        EXPECT_TRUE(std::filesystem::exists(Frame(2))) << button;
        EXPECT_FALSE(std::filesystem::exists(Frame(3))) << button;
    }
}

// A key that cannot be delivered ends the run at once and says which key: the target would
// otherwise seem to have stopped changing, and the run would end as if complete.
TEST_F(CaptureDlgTest, AKeyThatCannotBeSentEndsTheRunAndSaysSo) {
    struct Case {
        const char* key;
        int framesBefore; // frames saved before the key fails
    };
    for (const Case c : {Case{"Home", 0}, Case{"Page Down", 1}, Case{"Page Down", 2}}) {
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        const std::size_t boxesBefore = sim.MessageBoxes().size();
        const WindowId target = sim.AddLayeredWindow({"A", "B", "C", "D"});
        Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
            peer.Click(IDC_START);
            sim.SetForeground(target);
            if (c.framesBefore == 0) {
                sim.Window(target).keyFailure = "the keyboard map has no key for Home";
            }
            sim.Advance(1000);
            for (int frame = 1; frame <= c.framesBefore; ++frame) {
                if (frame == c.framesBefore) {
                    peer.Click(IDC_START); // also waiting: both timers must stop
                    sim.Window(target).keyFailure = "the target window no longer exists";
                }
                sim.Advance(frame == 1 ? 500 : 100);
            }
            EXPECT_EQ(peer.GetCaption(), std::string("key failed: ") + c.key);
            EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
            EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP));
            EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
            sim.Advance(5000);
        });
        EXPECT_TRUE(c.framesBefore == 0 || std::filesystem::exists(Frame(c.framesBefore)));
        EXPECT_FALSE(std::filesystem::exists(Frame(c.framesBefore + 1)));
        ASSERT_EQ(sim.MessageBoxes().size(), boxesBefore + 1);
        const SimMessageBox& box = sim.MessageBoxes().back();
        EXPECT_EQ(box.icon, MessageBoxIcon::Error);
        EXPECT_NE(box.text.find(c.key), std::string::npos) << box.text;
        EXPECT_NE(box.text.find(sim.Window(target).keyFailure), std::string::npos) << box.text;
    }
}

TEST_F(CaptureDlgTest, OpensAtTheStoredPlaceClampedToTheScreenOrigin) {
    app.m_nDlgX = -40;
    app.m_nDlgY = 10;
    Run([&](SimDialogPeer& peer, CCaptureDlg&) {
        EXPECT_EQ(peer.GetWindowRect().left, 0);
        EXPECT_EQ(peer.GetWindowRect().top, 10);
        EXPECT_EQ(app.m_nDlgX, 0);
        EXPECT_EQ(peer.ExStyle() & ws::kExAppWindow, 0u);
        EXPECT_NE(peer.ExStyle() & ws::kExToolWindow, 0u);
        EXPECT_NE(peer.Icon(true), nullptr);
        EXPECT_NE(peer.Icon(false), nullptr);
    });
}

TEST_F(CaptureDlgTest, APositionAtTheEndOfTheNumberRangeKeepsTheWindowWhole) {
    app.m_nDlgX = std::numeric_limits<std::int32_t>::max();
    app.m_nDlgY = std::numeric_limits<std::int32_t>::max();
    Run([&](SimDialogPeer& peer, CCaptureDlg&) {
        const Rect rect = peer.GetWindowRect();
        EXPECT_EQ(rect.right, std::numeric_limits<std::int32_t>::max());
        EXPECT_EQ(rect.bottom, std::numeric_limits<std::int32_t>::max());
        EXPECT_GT(rect.Width(), 0);
        EXPECT_GT(rect.Height(), 0);
    });
}

TEST_F(CaptureDlgTest, CaptionDoubleClickCollapsesAndExpands) {
    app.m_bMin = 1;
    Run([&](SimDialogPeer& peer, CCaptureDlg&) {
        const Rect start = peer.GetWindowRect();
        EXPECT_EQ(start.Height(), 21);
        peer.DoubleClickCaption();
        EXPECT_EQ(peer.GetWindowRect().Height(), 45);
        EXPECT_EQ(peer.GetWindowRect().left, start.left);
        EXPECT_EQ(peer.GetWindowRect().Width(), start.Width());
        EXPECT_EQ(app.m_bMin, 0);
        peer.DoubleClickCaption();
        EXPECT_EQ(peer.GetWindowRect().Height(), 21);
        EXPECT_EQ(app.m_bMin, 1);
    });
}

TEST_F(CaptureDlgTest, SizeMinimizeMaximizeAndEnterDoNothing) {
    Run([&](SimDialogPeer& peer, CCaptureDlg&) {
        const Rect start = peer.GetWindowRect();
        const int moves = peer.MoveCount();
        for (unsigned command : {SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) {
            peer.SendSysCommand(command);
        }
        peer.PressEnter();
        EXPECT_FALSE(peer.Ended());
        EXPECT_EQ(peer.MoveCount(), moves);
        EXPECT_EQ(peer.GetWindowRect(), start);
        EXPECT_EQ(app.m_bMin, 0);
    });
}

TEST_F(CaptureDlgTest, InformationBoxNamesTheProgramAndItsUse) {
    app.m_pszAppName = "layercopier";
    Run([&](SimDialogPeer& peer, CCaptureDlg&) { peer.Click(IDC_INFO); });
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    const SimMessageBox& box = sim.MessageBoxes()[0];
    EXPECT_EQ(box.caption, "layercopier");
    EXPECT_EQ(box.icon, MessageBoxIcon::Information);
    EXPECT_EQ(box.text.rfind("Layercopier 0.2.1\n\nPurpose:\n", 0), 0u);
    EXPECT_NE(box.text.find("  size of the preview window.\n\n\n"), std::string::npos);
    EXPECT_NE(box.text.find("libjpeg-turbo"), std::string::npos);
}

} // namespace
