// What the X11Windows tests share: a private Xvfb (with or without openbox), the backend under
// test on it, a connection of the test's own for checks and real pointer input, and sample
// targets started on that server.
#pragma once

// Google Test first: Xlib's macros (None, Bool, Status) would break its headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "SampleTargetProcess.h"
#include "XServer.h"
#include "base/Keys.h"
#include "desktop/ScreenBitmap.h"
#include "desktop/x11/X11WindowTree.h"
#include "desktop/x11/X11Windows.h"
#include "tools/SampleTargetLayout.h"

namespace x11test {

struct ServerSetup {
    int depth = 24;
    bool windowManager = true;
    std::vector<std::string> extraArgs = {};
};

inline std::string Name(const ServerSetup& setup) {
    return "Depth" + std::to_string(setup.depth) + (setup.windowManager ? "Openbox" : "NoWM");
}

// Names the setup in test output instead of its bytes.
inline void PrintTo(const ServerSetup& setup, std::ostream* out) {
    *out << Name(setup);
}

// Polls until `done` holds; the backend and the targets answer asynchronously.
inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The colour of one pixel of a grab, whatever its layout.
inline sample_target::Rgb RgbAt(const ScreenBitmap& frame, int x, int y) {
    const std::uint8_t* row = frame.Row(y);
    switch (frame.bitsPerPixel) {
    case 32:
        return {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]};
    case 16: {
        const unsigned word = row[x * 2] | (row[x * 2 + 1] << 8);
        const auto expand = [word](std::uint32_t mask) -> std::uint8_t {
            int shift = 0;
            while (((mask >> shift) & 1) == 0) {
                ++shift;
            }
            const unsigned max = mask >> shift;
            return static_cast<std::uint8_t>(((word & mask) >> shift) * 255 / max);
        };
        return {expand(frame.redMask), expand(frame.greenMask), expand(frame.blueMask)};
    }
    case 8: {
        const std::size_t index = row[x];
        if (index >= frame.colours.size()) {
            return {1, 2, 3}; // no colour: matches nothing the targets draw
        }
        const RgbQuad& q = frame.colours[index];
        return {q.red, q.green, q.blue};
    }
    default:
        return {1, 2, 3};
    }
}

// How far a drawn colour may move on its way through the display: 5 or 6 bits a channel at
// depth 16, exact otherwise.
inline bool SameColour(sample_target::Rgb got, sample_target::Rgb want, int depth) {
    const int tolerance = depth == 16 ? 8 : 0;
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

class X11WindowsFixture {
public:
    void StartServer(const ServerSetup& setup, int width = 640, int height = 480) {
        m_setup = setup;
        XServer::Options options;
        options.width = width;
        options.height = height;
        options.depth = setup.depth;
        options.windowManager = setup.windowManager;
        options.extraArgs = setup.extraArgs;
        m_server = std::make_unique<XServer>(options);
        ASSERT_EQ(m_server->Error(), "");
        std::string error;
        ASSERT_TRUE(m_windows.Open(m_server->DisplayName().c_str(), error)) << error;
        m_probe = XOpenDisplay(m_server->DisplayName().c_str());
        ASSERT_NE(m_probe, nullptr);
        char pattern[] = "/tmp/x11windows-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }

    ~X11WindowsFixture() {
        m_targets.clear();
        if (m_probe != nullptr) {
            XCloseDisplay(m_probe);
        }
        if (!m_dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
    }

    // A sample target with its own log; waits until it has drawn itself.
    SampleTargetProcess& StartTarget(std::vector<std::string> args) {
        const std::string log = m_dir + "/target" + std::to_string(m_targets.size()) + ".log";
        m_targets.push_back(
            std::make_unique<SampleTargetProcess>(std::string(LC_BUILD_DIR) + "/sample-target",
                                                  m_server->DisplayEnv(), log, std::move(args)));
        SampleTargetProcess& target = *m_targets.back();
        if (!target.WaitReady()) {
            std::ifstream out(log + ".out");
            ADD_FAILURE() << "sample-target did not come up; its output:\n" << out.rdbuf();
        }
        return target;
    }

    // Has the backend keep the target's own pixels, as a run does when it finds its target, and
    // waits until the target has drawn them again (the server asks it to), at its first layer.
    void PrepareGrabs(const SampleTargetProcess& target) {
        const std::uint64_t window = target.Window();
        m_windows.PrepareGrabs(window);
        int frameX = 0;
        int frameY = 0;
        ASSERT_TRUE(OuterOrigin(m_probe, window, frameX, frameY));
        const auto [clientX, clientY] = ClientOrigin(window);
        EXPECT_TRUE(Eventually([&] {
            ScreenBitmap frame;
            std::string error;
            return m_windows.GrabWindowPixels(window, clientX - frameX, clientY - frameY, 1, 1,
                                              frame, error) &&
                   SameColour(RgbAt(frame, 0, 0), sample_target::LayerColour(0), m_setup.depth);
        })) << "the target did not draw itself again";
    }

    // A real click: pointer motion and a button press and release through XTEST.
    void ClickAt(int x, int y) {
        XTestFakeMotionEvent(m_probe, DefaultScreen(m_probe), x, y, CurrentTime);
        XTestFakeButtonEvent(m_probe, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_probe, 1, False, CurrentTime);
        XSync(m_probe, False);
    }

    // Whether the window is the foreground window and holds the input focus too: a window
    // manager names the active window before the focus follows, and keys go by the focus.
    bool ActiveWithFocus(std::uint64_t window) {
        ::Window focus = None;
        int revert = 0;
        XGetInputFocus(m_probe, &focus, &revert);
        return m_windows.GetForegroundWindow() == window && focus == window;
    }

    void MovePointerTo(int x, int y) {
        XTestFakeMotionEvent(m_probe, DefaultScreen(m_probe), x, y, CurrentTime);
        XSync(m_probe, False);
    }

    // Where the window's client area starts on the screen.
    std::pair<int, int> ClientOrigin(std::uint64_t window) {
        int x = 0;
        int y = 0;
        ::Window child = None;
        XTranslateCoordinates(m_probe, window, DefaultRootWindow(m_probe), 0, 0, &x, &y, &child);
        return {x, y};
    }

    // Sends the keys of a description through the backend, chord by chord; the failure carries
    // its reason.
    ::testing::AssertionResult PostKey(std::uint64_t window, const std::string& keys) {
        return PostKeysWith(m_windows, window, keys);
    }
    static ::testing::AssertionResult PostKeysWith(X11Windows& windows, std::uint64_t window,
                                                   const std::string& keys) {
        KeySequence chords;
        std::string error;
        if (!ParseKeys(keys, chords, error)) {
            return ::testing::AssertionFailure() << keys << ": " << error;
        }
        for (const KeyChord& chord : chords) {
            if (!windows.PostKey(window, chord, error)) {
                return ::testing::AssertionFailure() << "key not sent: " << error;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The chords a target received, as its log names them: "ctrl+Home", "G".
    static std::vector<std::string> Chords(const SampleTargetProcess& target) {
        std::vector<std::string> chords;
        for (const auto& line : target.LogLines()) {
            if (line.rfind("chord ", 0) == 0) {
                chords.push_back(line.substr(6));
            }
        }
        return chords;
    }

    // Lines of a target's log that record keys.
    static std::vector<std::string> KeyLines(const SampleTargetProcess& target) {
        std::vector<std::string> keys;
        for (const auto& line : target.LogLines()) {
            if (line.rfind("press ", 0) == 0 || line.rfind("release ", 0) == 0) {
                keys.push_back(line);
            }
        }
        return keys;
    }

    ServerSetup m_setup;
    std::unique_ptr<XServer> m_server;
    X11Windows m_windows;
    Display* m_probe = nullptr;
    std::string m_dir;
    std::vector<std::unique_ptr<SampleTargetProcess>> m_targets;
};

} // namespace x11test
