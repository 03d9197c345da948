// The main window on the in-memory platform, on the test's own clock: settings for 4 x 2 BMP
// frames into a fresh folder, the window opened with a script that acts as the user, and the
// frames read back. `Base` is ::testing::Test or a parameterised test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "TempDir.h"
#include "app/CaptureApp.h"
#include "capture/BuildCapabilities.h"
#include "capture/CaptureDlg.h"
#include "res/resource.h"
#include "ui/sim/SimDialogPeer.h"
#include "ui/sim/SimPlatform.h"

template <class Base = ::testing::Test> class SimMainWindowTest : public Base {
protected:
    void SetUp() override {
        SetSimPlatform(&sim);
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
        SetSimPlatform(nullptr);
    }

    // Opens the main window; `user` acts while it is open. The window is closed afterwards
    // (Escape) if the user left it open. Nested dialogs go to `nested`.
    void Run(const std::function<void(SimDialogPeer&, CCaptureDlg&)>& user) {
        const Capabilities can = BuildCapabilities(sim);
        CCaptureDlg dlg(app, can, sim);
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

    // Start, then the user activates `target` and the first poll (a second later) finds it.
    void StartOn(SimDialogPeer& peer, WindowId target) {
        peer.Click(IDC_START);
        sim.SetForeground(target);
        sim.Advance(1000);
    }

    std::string Frame(int n, const char* ext = ".bmp") const {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%04d", n);
        return app.m_sImgBase + digits + ext;
    }

    // The colour of frame n's top-left pixel (a 32-bit BMP of 4 x 2, bottom row first), as
    // 0xRRGGBB; 0xFFFFFFFF when the file is missing or short.
    std::uint32_t FrameColour(int n) const {
        const std::string bytes = ReadWholeFile(Frame(n));
        const std::size_t topRow = 54 + 4 * 4;
        if (bytes.size() < topRow + 3) {
            return 0xFFFFFFFF;
        }
        const auto byte = [&](std::size_t i) {
            return static_cast<std::uint8_t>(bytes[topRow + i]);
        };
        return (std::uint32_t{byte(2)} << 16) | (std::uint32_t{byte(1)} << 8) | byte(0);
    }

    SimPlatform sim;
    TempDir dir;
    CCaptureApp& app = CaptureApp();
    std::function<void(SimDialogPeer&)> nested;
    int result = 0;
};
