// A run's end in a document, on the in-memory platform: the PDF of the frames the run saved,
// whatever ended it, made while the main window goes on.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "CommandOutput.h"
#include "SimMainWindowTest.h"
#include "TempDir.h"
#include "app/CaptureApp.h"
#include "capture/CaptureDlg.h"
#include "document/PdfDocument.h"
#include "res/resource.h"
#include "ui/sim/SimDialogPeer.h"
#include "ui/sim/SimPlatform.h"

namespace {

class RunDocumentTest : public SimMainWindowTest<> {
protected:
    void SetUp() override {
        if (!PdfAvailable()) {
            GTEST_SKIP() << "this build writes no PDF";
        }
        SimMainWindowTest::SetUp();
        app.m_nDocument = 1;
    }

    // Start, the target found, then time for the run to end.
    void RunOn(SimDialogPeer& peer, WindowId target, int steps) {
        StartOn(peer, target);
        sim.Advance(500 + 100 * steps);
    }

    // The document's thread works in real time, its poll in the platform's: both go on until
    // the poll has seen it end.
    void WaitForDocument(CCaptureDlg& dlg) {
        for (int i = 0; i < 2000 && sim.TimerRunning(dlg, TIMER_DOCUMENT); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sim.Advance(200);
        }
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_DOCUMENT));
    }
};

TEST_F(RunDocumentTest, EveryRunEndsInOneDocumentOfTheFramesItSaved) {
    const struct {
        const char* name;
        bool failAfterTwo; // else the title stays after frame 2
    } cases[] = {{"the stop rule", false}, {"a failed grab", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowId target =
            sim.AddLayeredWindow({"Alpha", "Beta", c.failAfterTwo ? "Gamma" : "Beta"}, 4, 2);
        Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
            StartOn(peer, target);
            sim.Advance(500 + 100);
            if (c.failAfterTwo) {
                sim.FailGrabs("the grab was refused");
            }
            sim.Advance(100 * 3);
            EXPECT_TRUE(sim.TimerRunning(dlg, TIMER_DOCUMENT));
            const std::string caption =
                c.failAfterTwo ? "save failed: " + app.m_sImgBase + "0003.bmp" : app.m_sTitle;
            WaitForDocument(dlg);
            EXPECT_EQ(peer.GetCaption(), caption) << "the caption as the run left it";
        });
        const std::string info = CommandOutput("pdfinfo '" + app.m_sImgBase + ".pdf'");
        EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
        EXPECT_NE(info.find("Title:           Alpha\n"), std::string::npos) << info;
        std::filesystem::remove(app.m_sImgBase + ".pdf");
    }
}

// A page that looks like the first is kept back until the next grab shows it is no wrap. A run
// that ends before that grab (here: the key after it fails) saves it, and the document has it.
TEST_F(RunDocumentTest, AFrameKeptBackWhenTheRunEndsIsInTheDocument) {
    const std::vector<std::string> titles = {"One", "Two", "One"};
    const std::vector<std::uint32_t> colours = {0x102030, 0x405060, 0x102030};
    const WindowId target = sim.AddWindow("before the first key", 4, 2);
    auto layer = std::make_shared<std::size_t>(0);
    sim.Window(target).onKey = [=](SimWindow& window, const KeyChord& key) {
        if (key.keysym == 0xff50) { // Home
            *layer = 0;
        } else if (key.keysym == 0xff56 && *layer + 1 < titles.size()) { // Page Down
            ++*layer;
        }
        if (*layer + 1 == titles.size()) {
            window.keyFailure = "the key was refused";
        }
        window.title = titles[*layer];
        std::fill(window.pixels.begin(), window.pixels.end(), colours[*layer]);
    };
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        RunOn(peer, target, 6);
        WaitForDocument(dlg);
        EXPECT_EQ(peer.GetCaption(), "key failed: Page_Down") << "the caption as the run left it";
    });
    ASSERT_TRUE(std::filesystem::exists(app.m_sImgBase + "0003.bmp"));
    const std::string info = CommandOutput("pdfinfo '" + app.m_sImgBase + ".pdf'");
    EXPECT_NE(info.find("Pages:           3\n"), std::string::npos) << info;
}

TEST_F(RunDocumentTest, NoDocumentWhenNoneIsAskedForOrNoFrameWasSaved) {
    const WindowId target = sim.AddLayeredWindow({"Alpha", "Beta"}, 4, 2);
    app.m_nDocument = 0;
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        RunOn(peer, target, 3);
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_DOCUMENT));
    });
    app.m_nDocument = 1;
    app.m_sImgBase = dir / "missing/f"; // the first save fails
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        RunOn(peer, target, 1);
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_DOCUMENT));
    });
    EXPECT_FALSE(std::filesystem::exists(dir / "f.pdf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.pdf"));
}

TEST_F(RunDocumentTest, StartDuringTheDocumentStartsTheNextRunOnceItIsMade) {
    const WindowId target = sim.AddLayeredWindow({"Alpha", "Beta"}, 4, 2);
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        RunOn(peer, target, 3);
        ASSERT_TRUE(sim.TimerRunning(dlg, TIMER_DOCUMENT));
        peer.Click(IDC_START);
        EXPECT_EQ(peer.GetItemText(IDC_START), "Start! after the PDF...");
        EXPECT_FALSE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
        WaitForDocument(dlg);
        EXPECT_EQ(peer.GetItemText(IDC_START), "Click onto Render Display!");
        EXPECT_TRUE(sim.TimerRunning(dlg, TIMER_WAIT_TARGET));
    });
    const std::string info = CommandOutput("pdfinfo '" + app.m_sImgBase + ".pdf'");
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
}

TEST_F(RunDocumentTest, ClosingDuringTheDocumentLeavesItWholeOrNotAtAll) {
    const WindowId target = sim.AddLayeredWindow({"A", "B", "C", "D", "E", "F"}, 4, 2);
    app.m_nDocument = 2; // reading text takes long enough to be cut short
    Run([&](SimDialogPeer& peer, CCaptureDlg& dlg) {
        RunOn(peer, target, 8);
        EXPECT_TRUE(sim.TimerRunning(dlg, TIMER_DOCUMENT));
        peer.PressEscape();
    });
    std::vector<std::string> names = dir.Entries();
    std::erase_if(names, [](const std::string& name) { return name.ends_with(".bmp"); });
    if (!names.empty()) {
        EXPECT_EQ(names, std::vector<std::string>{"f.pdf"}) << "nothing temporary is left";
        EXPECT_EQ(CommandOutput("qpdf --check '" + (dir / "f.pdf") + "' >/dev/null; echo $?"),
                  "0\n");
    }
}

} // namespace

#endif // !_WIN32
