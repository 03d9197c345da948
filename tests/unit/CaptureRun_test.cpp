// One capture run on the in-memory desktop, driven by a host that fires its timers in time
// order: how each way of ending comes out (frames, the reason, what the user is told), and the
// one end that every way goes through.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TempDir.h"
#include "base/Keys.h"
#include "capture/CaptureRun.h"
#include "capture/TimerIds.h"
#include "ui/sim/SimPlatform.h"

namespace {

class RecordingHost : public IRunHost {
public:
    explicit RecordingHost(SimPlatform& sim) : m_sim(&sim) {}

    void StartTimer(unsigned id, int periodMs) override {
        m_timers[id] = {m_sim->Now() + periodMs, periodMs};
    }
    void StopTimer(unsigned id) override { m_timers.erase(id); }
    std::int64_t NowMs() override { return m_sim->Now(); }
    void ShowCaption(const std::string& text) override { caption = text; }
    void ShowStartLabel(const std::string& text) override { label = text; }
    void RunEnded(const RunEnd& end, const SavedFrames& saved) override {
        ends.push_back(end);
        frames = saved;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    // Fires the run's timers, earliest first (each one again after its period, as a window's
    // do), until the run ends or a minute has passed; `before` runs ahead of each step.
    void Drive(CaptureRun& run, const std::function<void(int)>& before = nullptr) {
        const std::int64_t stop = m_sim->Now() + 60000;
        while (run.Running() && !m_timers.empty()) {
            auto next = std::min_element(
                m_timers.begin(), m_timers.end(),
                [](const auto& a, const auto& b) { return a.second.due < b.second.due; });
            if (next->second.due > stop) {
                break;
            }
            m_sim->Advance(next->second.due - m_sim->Now());
            const unsigned id = next->first;
            next->second.due += next->second.period;
            if (before && id == TIMER_STEP) {
                before(run.m_nCounter + 1);
            }
            run.OnTimer(id);
        }
    }

    std::string caption;
    std::string label;
    std::vector<RunEnd> ends;
    SavedFrames frames;
    std::vector<std::string> messages;

private:
    struct Timer {
        std::int64_t due;
        int period;
    };
    SimPlatform* m_sim;
    std::map<unsigned, Timer> m_timers;
};

class CaptureRunTest : public ::testing::Test {
protected:
    CaptureRunTest() {
        settings.x = 0;
        settings.y = 0;
        settings.w = 4;
        settings.h = 2;
        settings.imageBase = dir / "f";
        settings.imageType = ImageType::Bmp;
        settings.pauseMs = 100;
        settings.firstKey = Keys("Home");
        settings.nextKey = Keys("Page_Down");
        settings.programTitle = "Layercopier";
    }

    static KeySequence Keys(const char* text) {
        KeySequence keys;
        std::string error;
        EXPECT_TRUE(ParseKeys(text, keys, error)) << error;
        return keys;
    }

    // A viewer whose layer i has titles[i] and fills with colours[i]: Home shows the first,
    // Page Down the next (the first again after the last with wrap, else the last again).
    WindowId AddViewer(const std::vector<std::string>& titles,
                       const std::vector<std::uint32_t>& colours, bool wrap) {
        const WindowId id = sim.AddWindow("before Home", 4, 2);
        auto layer = std::make_shared<int>(0);
        sim.Window(id).onKey = [=](SimWindow& window, const KeyChord& key) {
            const int count = static_cast<int>(titles.size());
            *layer =
                key.name == "Home" ? 0 : (*layer + 1 < count ? *layer + 1 : (wrap ? 0 : *layer));
            window.title = titles[static_cast<std::size_t>(*layer)];
            std::fill(window.pixels.begin(), window.pixels.end(),
                      colours[static_cast<std::size_t>(*layer)]);
        };
        return id;
    }

    // Begins a run on the target and drives it to its end.
    void RunOn(WindowId target, const std::function<void(int)>& beforeStep = nullptr) {
        CaptureRun run(settings, sim, host, target, sim.GetWindowText(target), "Layercopier");
        run.Begin();
        host.Drive(run, beforeStep);
        EXPECT_FALSE(run.Running());
    }

    std::string Frame(int n) const {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", n);
        return settings.imageBase + digits + ".bmp";
    }

    int FramesOnDisk() const {
        int n = 0;
        while (std::filesystem::is_regular_file(Frame(n + 1))) {
            ++n;
        }
        return n;
    }

    std::string LogLastLine() const {
        std::ifstream in(settings.imageBase + ".log");
        std::string line, last;
        while (std::getline(in, line)) {
            last = line;
        }
        return last;
    }

    TempDir dir;
    SimPlatform sim;
    RecordingHost host{sim};
    RunSettings settings;
};

// Every way a run ends, through the table of step decisions: the frames kept, the reason the
// face is given, and whether the user gets a message.
TEST_F(CaptureRunTest, EachEndGivesItsFramesReasonAndAtMostOneMessage) {
    enum class Fault { None, Grab, Key, Close, Stop };
    struct Case {
        const char* what;
        std::vector<std::string> titles;
        std::vector<std::uint32_t> colours;
        bool wrap;
        StopRule rule;
        int maxFrames;
        Fault fault; // from step 3 on
        int frames;
        EndReason reason;
        bool message;
    };
    const std::vector<std::uint32_t> four{0x110000, 0x220000, 0x330000, 0x440000};
    const Case cases[] = {
        {"title stays",
         {"A", "B", "C"},
         four,
         false,
         StopRule::Title,
         0,
         Fault::None,
         3,
         EndReason::TitleStayed,
         false},
        {"picture stays",
         {"A", "B", "C"},
         four,
         false,
         StopRule::Picture,
         0,
         Fault::None,
         3,
         EndReason::PictureStayed,
         false},
        {"wraps",
         {"A", "B", "C"},
         four,
         true,
         StopRule::Title,
         0,
         Fault::None,
         3,
         EndReason::Wrapped,
         false},
        {"frame cap",
         {"A", "B", "C", "D"},
         four,
         false,
         StopRule::Title,
         2,
         Fault::None,
         2,
         EndReason::FrameCap,
         false},
        {"grab fails",
         {"A", "B", "C", "D"},
         four,
         false,
         StopRule::Title,
         0,
         Fault::Grab,
         2,
         EndReason::SaveFailed,
         true},
        {"key fails",
         {"A", "B", "C", "D"},
         four,
         false,
         StopRule::Title,
         0,
         Fault::Key,
         3,
         EndReason::KeyFailed,
         true},
        {"target closes",
         {"A", "B", "C", "D"},
         four,
         false,
         StopRule::Picture,
         0,
         Fault::Close,
         2,
         EndReason::TargetClosed,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        host = RecordingHost{sim};
        sim.FailGrabs("");
        settings.stopRule = c.rule;
        settings.maxFrames = c.maxFrames;
        const WindowId target = AddViewer(c.titles, c.colours, c.wrap);
        RunOn(target, [&](int frame) {
            if (frame != 3) {
                return;
            }
            if (c.fault == Fault::Grab) {
                sim.FailGrabs("the display is gone");
            } else if (c.fault == Fault::Key) {
                sim.Window(target).keyFailure = "refused";
            } else if (c.fault == Fault::Close) {
                sim.CloseWindow(target);
            }
        });
        EXPECT_EQ(FramesOnDisk(), c.frames);
        ASSERT_EQ(host.ends.size(), 1u);
        EXPECT_EQ(host.ends[0].reason, c.reason) << host.ends[0].Text();
        EXPECT_EQ(host.frames.size(), static_cast<std::size_t>(c.frames));
        // What the document takes from the run instead of reading each file again.
        for (const SavedFrame& frame : host.frames) {
            EXPECT_EQ(frame.type, ImageType::Bmp);
            EXPECT_EQ(frame.width, 4);
            EXPECT_EQ(frame.height, 2);
        }
        EXPECT_EQ(host.messages.size(), c.message ? 1u : 0u);
        EXPECT_EQ(host.label, "Start!");
        if (!c.message) {
            EXPECT_EQ(host.caption, "Layercopier");
        }
        EXPECT_TRUE(sim.HeldGrabs().empty()) << "the grabs are let go";
    }
}

// Documents under one title with the picture rule, where a page like the first cannot be told
// from the target come round by its title: a wrap is only the whole first cycle seen again, and
// every other page is kept, in order.
TEST_F(CaptureRunTest, UnderOneTitleAWrapIsTheWholeFirstCycleAgain) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> pages; // each page's colour
        bool wrap;
        int stopAt; // Stop before this step (0: never)
        int frames;
        EndReason reason;
    };
    const std::vector<std::uint32_t> twelve{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4};
    const Case cases[] = {
        {"twelve pages, 9-12 like 1-4, wrapping", twelve, true, 0, 12, EndReason::Wrapped},
        {"twelve pages, 9-12 like 1-4, ending", twelve, false, 0, 12, EndReason::PictureStayed},
        {"an ordinary wrap", {1, 2, 3, 4, 5}, true, 0, 5, EndReason::Wrapped},
        {"stopped while pages like 1-2 are kept back", twelve, false, 11, 10, EndReason::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        host = RecordingHost{sim};
        settings.stopRule = StopRule::Picture;
        settings.runLog = true;
        const std::vector<std::string> oneTitle(c.pages.size(), "Report.pdf");
        const WindowId target = AddViewer(oneTitle, c.pages, c.wrap);
        CaptureRun run(settings, sim, host, target, sim.GetWindowText(target), "Layercopier");
        run.Begin();
        host.Drive(run, [&](int frame) {
            if (frame == c.stopAt) {
                run.Stop();
            }
        });
        ASSERT_EQ(host.ends.size(), 1u);
        EXPECT_EQ(host.ends[0].reason, c.reason) << host.ends[0].Text();
        // The pages, in order, on disk and handed on; nothing of the cycle come round is left.
        EXPECT_EQ(FramesOnDisk(), c.frames);
        EXPECT_FALSE(std::filesystem::exists(Frame(c.frames + 1)));
        ASSERT_EQ(host.frames.size(), static_cast<std::size_t>(c.frames));
        for (int n = 1; n <= c.frames; ++n) {
            EXPECT_EQ(host.frames[static_cast<std::size_t>(n) - 1].number, n);
            EXPECT_EQ(host.frames[static_cast<std::size_t>(n) - 1].fileName, Frame(n));
            // The page's colour is its blue: the first byte of the BMP's pixels.
            std::ifstream bmp(Frame(n), std::ios::binary);
            const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(bmp)), {});
            ASSERT_GE(bytes.size(), 14u);
            const std::size_t pixels = bytes[10] | bytes[11] << 8 | bytes[12] << 16;
            ASSERT_LT(pixels, bytes.size());
            EXPECT_EQ(bytes[pixels], c.pages[static_cast<std::size_t>(n - 1) % c.pages.size()])
                << "frame " << n << " shows its own page";
        }
        // The log lists them in order too.
        std::ifstream log(settings.imageBase + ".log");
        std::string line;
        int logged = 0;
        while (std::getline(log, line)) {
            if (line.rfind("frame ", 0) == 0) {
                ++logged;
                EXPECT_EQ(line.rfind("frame " + std::to_string(logged) + "\t", 0), 0u) << line;
            }
        }
        EXPECT_EQ(logged, c.frames);
        EXPECT_TRUE(host.messages.empty());
    }
}

// Where the titles tell pages apart, a wrap is frame 1 and then frame 2 again, as soon as the
// target shows them: a viewer with the page in its title ends after two more grabs.
TEST_F(CaptureRunTest, WhereTheTitlesTellPagesApartAWrapIsFrameOneThenFrameTwo) {
    for (const StopRule rule : {StopRule::Title, StopRule::Picture}) {
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directory(dir.Path());
        host = RecordingHost{sim};
        settings.stopRule = rule;
        std::vector<int> grabs;
        const WindowId target =
            AddViewer({"1/5", "2/5", "3/5", "4/5", "5/5"}, {1, 2, 3, 4, 5}, true);
        RunOn(target, [&](int frame) { grabs.push_back(frame); });
        ASSERT_EQ(host.ends.size(), 1u);
        EXPECT_EQ(host.ends[0].reason, EndReason::Wrapped);
        EXPECT_EQ(host.frames.size(), 5u);
        EXPECT_EQ(FramesOnDisk(), 5);
        EXPECT_EQ(grabs.size(), 7u) << "frame 6 held, frame 7 confirms";
    }
}

// A run that fails with a frame held back (a page like the first) whose file cannot be written
// either: the user hears of the first failure once, and the log ends with it.
TEST_F(CaptureRunTest, ASecondFailureAtTheEndNeitherReplacesTheFirstNorAddsAMessage) {
    settings.runLog = true;
    // Frame 3 shows frame 1 again: it is held while the key after it is sent, which fails.
    const WindowId target = AddViewer({"A", "B", "A", "C"}, {0x11, 0x22, 0x11, 0x33}, false);
    std::filesystem::create_directory(Frame(3)); // the held frame's file cannot be written
    RunOn(target, [&](int frame) {
        if (frame == 3) {
            sim.Window(target).keyFailure = "refused";
        }
    });
    ASSERT_EQ(host.ends.size(), 1u);
    EXPECT_EQ(host.ends[0].reason, EndReason::KeyFailed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("could not be sent"), std::string::npos) << host.messages[0];
    EXPECT_EQ(host.caption, "key failed: Page_Down");
    EXPECT_EQ(LogLastLine().rfind("end: key failed", 0), 0u) << LogLastLine();
    EXPECT_EQ(host.frames.size(), 2u);
}

// An end by the run's own rule with a frame held back that cannot be saved: frames would be
// missing, so the run ends as a failed save and says so.
TEST_F(CaptureRunTest, AHeldFrameThatCannotBeSavedTurnsAnOrdinaryEndIntoAFailure) {
    settings.runLog = true;
    const WindowId target = AddViewer({"A", "B", "A"}, {0x11, 0x22, 0x11}, false);
    std::filesystem::create_directory(Frame(3));
    RunOn(target);
    ASSERT_EQ(host.ends.size(), 1u);
    EXPECT_EQ(host.ends[0].reason, EndReason::SaveFailed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.caption, "save failed: " + Frame(3));
    EXPECT_EQ(LogLastLine().rfind("end: save failed", 0), 0u) << LogLastLine();
}

// Settings handed to a run that is on reach its next step.
// A desktop that tells no titles (GNOME without the shell extension) gives "" for every layer:
// the title rule would end the run after the first frame, so the picture decides, and the log
// says that the title is unknown.
TEST_F(CaptureRunTest, WithoutTitlesThePictureEndsTheRunAndTheLogSaysSo) {
    settings.runLog = true;
    settings.stopRule = StopRule::Title;
    sim.knowsTitles = false;
    const WindowId target = AddViewer({"", "", ""}, {0x11, 0x22, 0x33}, false);
    RunOn(target);
    ASSERT_EQ(host.ends.size(), 1u);
    EXPECT_EQ(host.ends[0].reason, EndReason::PictureStayed);
    EXPECT_EQ(FramesOnDisk(), 3);
    std::ifstream in(settings.imageBase + ".log");
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("\ntitle: unknown\n"), std::string::npos) << log;
    EXPECT_EQ(LogLastLine(), "end: picture stayed");
}

TEST_F(CaptureRunTest, NewSettingsReachTheNextStep) {
    const WindowId target = AddViewer({"A", "B", "C"}, {0x11, 0x22, 0x33}, false);
    CaptureRun run(settings, sim, host, target, sim.GetWindowText(target), "Layercopier");
    run.Begin();
    const std::string firstBase = settings.imageBase;
    host.Drive(run, [&](int frame) {
        if (frame == 2) {
            RunSettings changed = settings;
            changed.imageBase = dir / "g";
            run.ChangeSettings(changed);
        }
    });
    EXPECT_TRUE(std::filesystem::exists(firstBase + "0001.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / "g" + "0002.bmp"));
    EXPECT_TRUE(std::filesystem::exists(dir / "g" + "0003.bmp"));
}

TEST_F(CaptureRunTest, StopEndsTheRunOnceAndKeepsItsFrames) {
    const WindowId target = AddViewer({"A", "B", "C", "D"}, {1, 2, 3, 4}, false);
    CaptureRun run(settings, sim, host, target, sim.GetWindowText(target), "Layercopier");
    run.Begin();
    host.Drive(run, [&](int frame) {
        if (frame == 3) {
            run.Stop();
            run.Stop();
        }
    });
    ASSERT_EQ(host.ends.size(), 1u);
    EXPECT_EQ(host.ends[0].reason, EndReason::Stopped);
    EXPECT_EQ(host.frames.size(), 2u);
    EXPECT_TRUE(host.messages.empty());
}

} // namespace
