// The main window and its capture sequencer, run on the in-memory platform with the test's
// own clock: every state and transition of a run, the stop rule, failed saves, collapse and
// position handling.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <sstream>

#include "SimMainWindowTest.h"
#include "TempDir.h"
#include "app/CaptureApp.h"
#include "base/Keys.h"
#include "capture/CaptureDlg.h"
#include "res/resource.h"
#include "ui/sim/SimDialogPeer.h"
#include "ui/sim/SimPlatform.h"

namespace {

class CaptureDlgTest : public SimMainWindowTest<> {
protected:
    // A viewer whose layers have these titles and fill the window with these colours: the first
    // keys named show layer 1, the next keys the following one (on the last: the first again
    // with wrap, else the last); other keys do nothing. Keys are descriptions: a sequence acts
    // when its last chord comes after the others.
    WindowId AddViewer(const std::vector<std::string>& titles,
                       const std::vector<std::uint32_t>& colours,
                       const std::string& next = "Page_Down", bool wrap = false,
                       const std::string& first = "Home") {
        const WindowId id = sim.AddWindow("before the first key", 4, 2);
        auto layer = std::make_shared<int>(-1);
        auto typed = std::make_shared<std::string>();
        sim.Window(id).onKey = [=](SimWindow& window, const KeyChord& key) {
            const int count = static_cast<int>(titles.size());
            *typed += (typed->empty() ? "" : " ") + DescribeChord(key);
            const auto endsWith = [&typed](const std::string& keys) {
                return typed->size() >= keys.size() &&
                       typed->compare(typed->size() - keys.size(), keys.size(), keys) == 0;
            };
            if (!first.empty() && endsWith(first)) {
                typed->clear();
                *layer = 0;
            } else if (endsWith(next)) {
                typed->clear();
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
        EXPECT_EQ(sim.Window(target).SentKeys(), "Home");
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

    EXPECT_EQ(sim.Window(target).SentKeys(), "Home Page_Down Page_Down Page_Down");
    // Each frame shows the layer that was up when it was grabbed, before its Page Down.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(FrameColour(n), SimPlatform::LayerColour(n - 1)) << "frame " << n;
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
// ends when a frame has frame 1's title and pixels and the next one frame 2's; neither is saved.
TEST_F(CaptureDlgTest, AViewerThatWrapsAroundEndsWhenItShowsTheFirstLayerAgain) {
    struct Case {
        const char* what;
        std::vector<std::string> titles;    // the first is shown after Home
        std::vector<std::uint32_t> colours; // each layer's pixels
        int frames;
        bool wrapped; // else the title stayed
    };
    const Case cases[] = {
        {"three layers", {"A", "B", "C"}, {0x110000, 0x220000, 0x330000}, 3, true},
        {"frame 1's title, other pixels",
         {"A", "B", "A"},
         {0x110000, 0x220000, 0x330000},
         3,
         false},
        {"frame 1's pixels, another title",
         {"A", "B", "C"},
         {0x110000, 0x220000, 0x110000},
         3,
         true},
        {"one layer", {"A"}, {0x110000}, 1, false},
    };
    for (const Case& c : cases) {
        const WindowId target = sim.AddWindow("before Home", 4, 2);
        auto layer = std::make_shared<int>(0);
        sim.Window(target).onKey = [&c, layer](SimWindow& window, const KeyChord& key) {
            const int count = static_cast<int>(c.titles.size());
            *layer = key.name == "Home" ? 0 : (*layer + 1) % count;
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
        // A wrap takes one key more: the grab after frame 1's repeat must show frame 2 again.
        const std::size_t keys = static_cast<std::size_t>(c.frames + (c.wrapped ? 2 : 1));
        EXPECT_EQ(sim.Window(target).keys.size(), keys) << c.what;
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
        const WindowId target = AddViewer(each.titles, each.colours, "Page_Down", each.wrap);
        RunToTheEnd(target, 2 * static_cast<int>(each.titles.size()) + 3);
        const int frames = TakeFrames();
        EXPECT_EQ(frames, each.frames) << each.what;
        // One next key per frame saved; the last one's step ended the run unsaved. Under one
        // title a wrap is the whole first round seen again: Home, and a next key after every
        // frame of both rounds but the last.
        const int keys = each.wrap ? 2 * each.frames : each.frames + 1;
        EXPECT_EQ(sim.Window(target).keys.size(), static_cast<std::size_t>(keys)) << each.what;
        EXPECT_TRUE(sim.MessageBoxes().empty()) << each.what;
    }
}

// The keys come from the settings: any key, chord or sequence as the next one, any or none as
// the first, sent chord by chord. Without a first key the run starts from the layer the target
// shows.
TEST_F(CaptureDlgTest, TheChosenKeysDriveTheRun) {
    struct Case {
        const char* firstKey;
        const char* nextKey;
        const char* sent;
    };
    const Case cases[] = {
        {"Home", "Right", "Home Right Right Right"},
        {"ctrl+Home", "n", "ctrl+Home n n n"},
        {"Prior", "Next", "Prior Next Next Next"},
        {"g g", "shift+space", "g g shift+space shift+space shift+space"},
        {"G", "ctrl+alt+j k", "G ctrl+alt+j k ctrl+alt+j k ctrl+alt+j k"},
        {"", "space", "space space space"},
    };
    for (const Case& c : cases) {
        app.m_sFirstKey = c.firstKey;
        app.m_sNextKey = c.nextKey;
        const WindowId target = AddViewer({"A", "B", "C"}, {1, 2, 3}, c.nextKey, false,
                                          *c.firstKey ? c.firstKey : "Home");
        if (*c.firstKey == '\0') {
            sim.Window(target).onKey(sim.Window(target), KeyChord{0, 0xff50, "Home"}); // layer 1
            sim.Window(target).keys.clear();
        }
        Run([&](SimDialogPeer& peer, CCaptureDlg&) {
            StartOn(peer, target);
            EXPECT_EQ(peer.GetItemText(IDC_START), "working...") << c.firstKey;
            sim.Advance(499);
            EXPECT_FALSE(std::filesystem::exists(Frame(1))) << c.firstKey;
            sim.Advance(1 + 100 * 4);
            EXPECT_EQ(peer.GetItemText(IDC_START), "Start!") << c.firstKey;
        });
        EXPECT_EQ(sim.Window(target).SentKeys(), c.sent) << c.firstKey << " / " << c.nextKey;
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(FrameColour(n), static_cast<std::uint32_t>(n)) << c.nextKey;
        }
        EXPECT_EQ(TakeFrames(), 3) << c.firstKey << " / " << c.nextKey;
    }
}

// A key that cannot be sent is named in the caption as the settings name it, chord and all.
TEST_F(CaptureDlgTest, AChosenKeyThatCannotBeSentIsNamedInTheCaption) {
    app.m_sFirstKey = "ctrl+Home";
    const WindowId target = AddViewer({"A", "B"}, {1, 2}, "Page_Down", false, "ctrl+Home");
    sim.Window(target).keyFailure = "the target window must stay in front";
    Run([&](SimDialogPeer& peer, CCaptureDlg&) {
        StartOn(peer, target);
        EXPECT_EQ(peer.GetCaption(), "key failed: ctrl+Home");
        EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
    });
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_NE(sim.MessageBoxes()[0].text.find("The key ctrl+Home could not be sent"),
              std::string::npos);
    EXPECT_NE(sim.MessageBoxes()[0].text.find("the target window must stay in front"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(Frame(1)));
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

// The lines of the run log, which a run with the log on writes beside its frames.
// The run log's lines, without their ends: CR LF on Windows, LF elsewhere.
std::vector<std::string> LogLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadWholeFile(path));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// A document whose pages are given by what they show: page content k has the title "Page k"
// (under the picture rule every page is titled "Doc") and the colour k. A page that repeats an
// earlier one looks exactly like it. Page Down on the last page stays there, or wraps around.
// A repeated first page must never end a run. Where the titles tell pages apart, frame 1
// followed by frame 2 again is a wrap; under one title only the whole first round seen again.
TEST_F(CaptureDlgTest, ARepeatedPageIsAFrameAndOnlyAWrapEndsTheRun) {
    struct Case {
        const char* what;
        std::vector<int> pages;
        bool wrap;
        std::vector<int> frames; // the pages the frames show, in order
        const char* end;
        // Under the picture rule (one title), where that differs.
        std::vector<int> framesUnderOneTitle = {};
        const char* endUnderOneTitle = nullptr;
    };
    const std::vector<int> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 1, 10, 11, 12};
    const Case cases[] = {
        {"one page, wrapping", {1}, true, {1}, nullptr},
        {"two pages, wrapping", {1, 2}, true, {1, 2}, "end: wrapped to frame 1"},
        {"five pages, wrapping", {1, 2, 3, 4, 5}, true, {1, 2, 3, 4, 5}, "end: wrapped to frame 1"},
        {"page 1 repeated as page 9", twelve, false, twelve, nullptr},
        {"page 1 repeated as page 9, wrapping", twelve, true, twelve, "end: wrapped to frame 1"},
        {"page 1 repeated as the last page", {1, 2, 3, 1}, false, {1, 2, 3, 1}, nullptr},
        {"page 1 repeated, then wrapping",
         {1, 2, 3, 1, 5},
         true,
         {1, 2, 3, 1, 5},
         "end: wrapped to frame 1"},
        // Where titles tell pages apart, pages 1 and 2 again look exactly like a wrap: the
        // rule's limit. Under one title the run goes on until the round breaks.
        {"pages 1 and 2 repeated as 9 and 10",
         {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 11, 12},
         false,
         {1, 2, 3, 4, 5, 6, 7, 8},
         "end: wrapped to frame 1",
         {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 11, 12},
         "end: picture stayed"},
        {"pages 1 to 4 repeated as 9 to 12, wrapping",
         {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4},
         true,
         {1, 2, 3, 4, 5, 6, 7, 8},
         "end: wrapped to frame 1",
         {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4},
         "end: wrapped to frame 1"},
    };
    app.m_bRunLog = 1;
    for (const std::int32_t rule : {STOP_RULE_TITLE, STOP_RULE_PICTURE}) {
        for (const Case& c : cases) {
            app.m_nStopRule = rule;
            std::vector<std::string> titles;
            std::vector<std::uint32_t> colours;
            for (const int page : c.pages) {
                titles.push_back(rule == STOP_RULE_PICTURE ? "Doc"
                                                           : "Page " + std::to_string(page));
                colours.push_back(static_cast<std::uint32_t>(page));
            }
            const WindowId target = AddViewer(titles, colours, "Page_Down", c.wrap);
            const std::string what =
                std::string(c.what) + (rule == STOP_RULE_PICTURE ? ", picture" : ", title");
            RunToTheEnd(target, 2 * static_cast<int>(c.pages.size()) + 4);
            const std::vector<std::string> log = LogLines(app.m_sImgBase + ".log");
            const char* stayed =
                rule == STOP_RULE_PICTURE ? "end: picture stayed" : "end: title stayed";
            const bool oneTitle = rule == STOP_RULE_PICTURE && !c.framesUnderOneTitle.empty();
            const char* end = oneTitle ? c.endUnderOneTitle : c.end;
            ASSERT_FALSE(log.empty()) << what;
            EXPECT_EQ(log.back(), end ? end : stayed) << what;
            std::vector<int> shown;
            for (int n = 1; std::filesystem::exists(Frame(n)); ++n) {
                shown.push_back(static_cast<int>(FrameColour(n)));
            }
            EXPECT_EQ(shown, oneTitle ? c.framesUnderOneTitle : c.frames) << what;
            TakeFrames();
        }
    }
}

// With the log on, every run writes <base>.log: a header (program, start time, target,
// settings), one line per saved frame (number, ms since the target was found, file, title), and
// the reason the run ended. A new run replaces the log.
TEST_F(CaptureDlgTest, TheRunLogSaysWhatEachRunSavedAndWhyItEnded) {
    app.m_bRunLog = 1;
    const std::string log = app.m_sImgBase + ".log";
    {
        const WindowId target = sim.AddLayeredWindow({"A", "B\tx", "C"});
        RunToTheEnd(target, 5);
        const std::vector<std::string> lines = LogLines(log);
        ASSERT_EQ(lines.size(), 9u) << ReadWholeFile(log);
        EXPECT_EQ(lines[0], "Layercopier 0.2.1 run log");
        EXPECT_EQ(lines[1].rfind("start: ", 0), 0u);
        EXPECT_EQ(lines[2], "target: A");
        EXPECT_NE(lines[3].find(" m_nW=4 m_nH=2 m_nImgType=1 "), std::string::npos) << lines[3];
        EXPECT_NE(lines[3].find(" m_nStopRule=0 m_sFirstKey=Home m_sNextKey=Page_Down "),
                  std::string::npos)
            << lines[3];
        EXPECT_EQ(lines[4], "m_sImgBase=" + app.m_sImgBase);
        EXPECT_EQ(lines[5], "frame 1\t500 ms\t" + Frame(1) + "\tA");
        EXPECT_EQ(lines[6], "frame 2\t600 ms\t" + Frame(2) + "\tB x"); // one frame, one line
        EXPECT_EQ(lines[7], "frame 3\t700 ms\t" + Frame(3) + "\tC");
        EXPECT_EQ(lines[8], "end: title stayed");
        TakeFrames();
    }
    {
        // A backend that reads the screen says so once per run, before the first frame's line.
        sim.screenGrabReason = "the server has no Composite extension";
        const WindowId target = sim.AddLayeredWindow({"A", "B", "C"});
        RunToTheEnd(target, 5);
        const std::vector<std::string> lines = LogLines(log);
        ASSERT_EQ(lines.size(), 10u) << ReadWholeFile(log);
        EXPECT_EQ(lines[5], "note: frames are read from the screen: the server has no Composite "
                            "extension");
        EXPECT_EQ(lines[6].rfind("frame 1\t", 0), 0u);
        sim.screenGrabReason.clear();
        TakeFrames();
    }

    struct Case {
        const char* end;
        int frames;
        std::function<void(SimDialogPeer&, WindowId)> during; // after frame 1
        std::int32_t maxFrames = 0;
    };
    const Case cases[] = {
        {"end: picture stayed", 2, [&](SimDialogPeer&, WindowId) {}},
        {"end: frame cap", 2, [&](SimDialogPeer&, WindowId) {}, 2},
        {"end: save failed: cannot grab the target window for ", 1,
         [&](SimDialogPeer&, WindowId) { sim.FailGrabs("the X server refused the grab"); }},
        {"end: key failed: Page_Down: the keyboard map has no such key", 2,
         [&](SimDialogPeer&, WindowId target) {
             sim.Window(target).keyFailure = "the keyboard map has no such key";
         }},
        {"end: target closed", 1,
         [&](SimDialogPeer&, WindowId target) { sim.CloseWindow(target); }},
        {"end: stopped", 1, [&](SimDialogPeer& peer, WindowId) { peer.Click(IDC_START); }},
    };
    for (const Case& c : cases) {
        app.m_nStopRule = STOP_RULE_PICTURE;
        app.m_nMaxFrames = c.maxFrames;
        const WindowId target = AddViewer({"Doc", "Doc", "Doc"}, {1, 2, 2});
        Run([&](SimDialogPeer& peer, CCaptureDlg&) {
            StartOn(peer, target);
            sim.Advance(500);
            c.during(peer, target);
            sim.Advance(100 * 4);
        });
        const std::vector<std::string> lines = LogLines(log);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(5 + c.frames + 1)) << ReadWholeFile(log);
        EXPECT_EQ(lines.back().rfind(c.end, 0), 0u) << lines.back();
        EXPECT_EQ(lines[static_cast<std::size_t>(4 + c.frames)].rfind(
                      "frame " + std::to_string(c.frames) + "\t", 0),
                  0u);
        sim.FailGrabs("");
        app.m_nMaxFrames = 0;
        TakeFrames();
    }

    // Off, the default: no log, and frames alone in the folder.
    app.m_bRunLog = 0;
    RunToTheEnd(sim.AddLayeredWindow({"A", "B"}), 3);
    EXPECT_FALSE(std::filesystem::exists(log));
}

// With auto pause, the first step waits for the target to show its first layer, as later steps
// wait for the next: a target that takes longer than the fixed 500 ms to go Home would else give
// the layer the user was on as frame 1. 500 ms stay the shortest wait.
TEST_F(CaptureDlgTest, AutoPauseWaitsForTheFirstLayerToBeDrawn) {
    for (const int drawMs : {900, 100}) {
        app.m_bAutoPause = 1;
        app.m_nPause = 2000;
        const WindowId target = sim.AddWindow("Layer 3", 4, 2, 3);
        sim.Window(target).onKey = [&, target](SimWindow& window, const KeyChord& key) {
            const bool home = DescribeChord(key) == "Home";
            const std::uint32_t colour = home ? 1 : 2;
            window.title = home ? "Layer 1" : "Layer 2";
            sim.After(drawMs, [&, target, colour] {
                std::fill(sim.Window(target).pixels.begin(), sim.Window(target).pixels.end(),
                          colour);
            });
        };
        Run([&](SimDialogPeer& peer, CCaptureDlg&) {
            StartOn(peer, target);
            sim.Advance(499);
            EXPECT_FALSE(std::filesystem::exists(Frame(1))) << "sooner than the shortest wait";
            sim.Advance(2000);
        });
        EXPECT_EQ(FrameColour(1), 1u)
            << "frame 1 shows the layer before Home, drawn after " << drawMs;
        TakeFrames();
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
        EXPECT_EQ(sim.Window(target).SentKeys(), "Home");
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
    EXPECT_EQ(sim.Window(target).SentKeys(), "Home") << "no Page Down";
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_NE(sim.MessageBoxes()[0].text.find(Frame(1)), std::string::npos);
    // What the user can do about it.
    EXPECT_NE(sim.MessageBoxes()[0].text.find("Check the target path in Cfg"), std::string::npos);
    EXPECT_EQ(sim.MessageBoxes()[0].icon, MessageBoxIcon::Error);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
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

// Start pressed during a run: the run stops at once (no further step, no key, its end does not
// reset the label later), and Start waits for the next foreign window. The click activates the
// main window itself, whose caption differs from the target's title; our windows are passed
// over, so the run does not capture itself.
TEST_F(CaptureDlgTest, StartWhileSteppingStopsTheRunAndWaitsForTheNextForeignWindow) {
    app.m_nPause = 300;
    const WindowId target = sim.AddLayeredWindow({"A", "B", "C", "D", "E", "F", "G", "H"});
    const WindowId other = sim.AddWindow("Other", 64, 64, 0x123456);
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        StartOn(peer, target);
        sim.Advance(500); // frame 1
        sim.SetForeground(peer.GetWindowId());
        peer.Click(IDC_START);
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP)) << "the old run still steps";
        EXPECT_EQ(peer.GetCaption(), "Layercopier 0.2.1");
        sim.Advance(2000); // two polls find the main window
        EXPECT_TRUE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
        EXPECT_EQ(peer.GetItemText(IDC_START), "Click onto Render Display!");
        EXPECT_EQ(sim.Window(target).SentKeys(), "Home Page_Down");
        EXPECT_FALSE(std::filesystem::exists(Frame(2)));

        sim.SetForeground(other);
        sim.Advance(1000);
        EXPECT_EQ(sim.Window(other).SentKeys(), "Home");
        EXPECT_EQ(peer.GetItemText(IDC_START), "working...");
        sim.Advance(500 + 300);
        EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
        EXPECT_EQ(peer.GetCaption(), "Layercopier 0.2.1");
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_STEP));
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
    });
    EXPECT_EQ(FrameColour(1), 0x123456u) << "the run began again on the other window";
    EXPECT_FALSE(std::filesystem::exists(Frame(2)));
    EXPECT_EQ(sim.Window(other).SentKeys(), "Home Page_Down");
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
    for (const Case c : {Case{"Home", 0}, Case{"Page_Down", 1}, Case{"Page_Down", 2}}) {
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
                    sim.Window(target).keyFailure = "the keyboard map has no such key";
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

// A sequence goes chord by chord and stops at the chord that fails, which the caption names.
TEST_F(CaptureDlgTest, ASequenceStopsAtTheChordThatFailsAndNamesIt) {
    app.m_sNextKey = "g ctrl+g g";
    const WindowId target = AddViewer({"A", "B"}, {1, 2}, "g ctrl+g g");
    sim.Window(target).refuseKey = [](const KeyChord& chord) {
        return chord.modifiers != 0 ? "the target window must stay in front" : "";
    };
    Run([&](SimDialogPeer& peer, CCaptureDlg&) {
        StartOn(peer, target);
        sim.Advance(500);
        EXPECT_EQ(peer.GetCaption(), "key failed: ctrl+g");
        EXPECT_EQ(peer.GetItemText(IDC_START), "Start!");
    });
    EXPECT_EQ(sim.Window(target).SentKeys(), "Home g");
    EXPECT_EQ(TakeFrames(), 1);
    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_NE(sim.MessageBoxes()[0].text.find("The key ctrl+g could not be sent"),
              std::string::npos);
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

// The heights are the window's own, as its backend gives them: a caption drawn at 150 % here.
TEST_F(CaptureDlgTest, CaptionDoubleClickCollapsesAndExpandsToTheBackendsHeights) {
    app.m_bMin = 1;
    Run([&](SimDialogPeer& peer, CCaptureDlg&) {
        const Rect start = peer.GetWindowRect();
        EXPECT_EQ(start.Height(), CollapseHeights{}.collapsed);
        peer.SetCollapseHeights({30, 63});
        peer.DoubleClickCaption();
        EXPECT_EQ(peer.GetWindowRect().Height(), 63);
        EXPECT_EQ(peer.GetWindowRect().left, start.left);
        EXPECT_EQ(peer.GetWindowRect().Width(), start.Width());
        EXPECT_EQ(app.m_bMin, 0);
        peer.DoubleClickCaption();
        EXPECT_EQ(peer.GetWindowRect().Height(), 30);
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
