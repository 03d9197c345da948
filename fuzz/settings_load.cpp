// Any bytes as config.txt through the program's start-up: load, the width rule, the main window
// opened and closed, the save at exit. The save must work and the file must read back as the
// record the program ended with.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <tuple>

#include "FuzzSupport.h"
#include "app/CaptureApp.h"
#include "ui/sim/SimDialogPeer.h"
#include "ui/sim/SimPlatform.h"

namespace {

// Each input is loaded three times: straight from the file to learn what its settings parse to,
// inside InitInstance, whose outcome is compared with that first load, and again after the save.
// The app object outlives an input, so Session clears it at both ends, and the test clears it
// before the later loads so that a leftover value cannot pass for one that was read.
const std::string kHome = "/home/fuzz";

// The eleven settings: the eight the window leaves alone, then its position and state.
using Settings = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::string>;
using Placement = std::tuple<std::int32_t, std::int32_t, std::int32_t>;

// Returns copies, so a snapshot survives Clear. Seven fields share one type, so an order that
// differs from Clear or the expected defaults would still compile.
Settings SettingsOf(const CCaptureApp& a) {
    return {a.m_nImgType, a.m_nJpgQuality, a.m_nX,     a.m_nY,
            a.m_nW,       a.m_nH,          a.m_nPause, a.m_sImgBase};
}
Placement PlacementOf(const CCaptureApp& a) {
    return {a.m_nDlgX, a.m_nDlgY, a.m_bMin};
}

void Clear(CCaptureApp& a) {
    std::tie(a.m_nImgType, a.m_nJpgQuality, a.m_nX, a.m_nY, a.m_nW, a.m_nH, a.m_nPause,
             a.m_sImgBase) = Settings{};
    std::tie(a.m_nDlgX, a.m_nDlgY, a.m_bMin) = Placement{};
}

std::string Describe(const CCaptureApp& a) {
    return std::to_string(a.m_nImgType) + " " + std::to_string(a.m_nJpgQuality) + " " +
           std::to_string(a.m_nX) + " " + std::to_string(a.m_nY) + " " + std::to_string(a.m_nW) +
           " " + std::to_string(a.m_nH) + " " + std::to_string(a.m_nPause) + " \"" + a.m_sImgBase +
           "\" " + std::to_string(a.m_nDlgX) + " " + std::to_string(a.m_nDlgY) + " " +
           std::to_string(a.m_bMin);
}

// Puts the app back as it was, whatever the input did.
struct Session {
    SimPlatform sim;
    CCaptureApp& app = CaptureApp();
    Session(const std::string& moduleFileName) {
        sim.moduleFileName = moduleFileName;
        sim.homeDirectory = kHome;
        SetSimPlatform(&sim);
        Clear(app);
    }
    ~Session() {
        Clear(app);
        // Runs before the members are destroyed, so the platform pointer is withdrawn while sim
        // still exists.
        SetSimPlatform(nullptr);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir& dir = ScratchDir();
    static const std::string config = dir / "config.txt";
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // the first load.
    std::ofstream(config, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Session session(dir / "layercopier");
    CCaptureApp& app = session.app;
    app.ExchangeSettings(true);
    const Settings loaded = SettingsOf(app);
    // Must be taken before Clear, which zeroes the width: 0 or -5 expects the defaults, 1 is kept.
    const bool reset = app.m_nW < 1;
    Clear(app);

    // Set before InitInstance, which runs the window that Escape closes.
    session.sim.SetModalScript([](SimDialogPeer& window) { window.PressEscape(); });
    app.InitInstance();
    const std::string record = Describe(app);

    if (reset) {
        // The whole record is replaced, not just the width: quality 50 with width 0 must end as
        // 100.
        const Settings defaults{2, 100, 6, 46, 384, 288, 500, kHome + "/buffer"};
        FUZZ_CHECK(SettingsOf(app) == defaults, "width below 1 kept: " + record);
    } else {
        FUZZ_CHECK(SettingsOf(app) == loaded, "settings changed by the start-up: " + record);
    }
    FUZZ_CHECK(app.m_nDlgX >= 0 && app.m_nDlgY >= 0, "window off the screen: " + record);
    for (const SimMessageBox& box : session.sim.MessageBoxes()) {
        FUZZ_CHECK(false, "message box: " + box.text + "\n  record: " + record);
    }
    FUZZ_CHECK(dir.Entries() == std::vector<std::string>{"config.txt"},
               "a temporary file stayed behind");

    const Settings settings = SettingsOf(app);
    const Placement placement = PlacementOf(app);
    // The width is at least 1 by now, so a load that reads nothing leaves 0 and fails the
    // comparison.
    Clear(app);
    app.ExchangeSettings(true);
    FUZZ_CHECK(SettingsOf(app) == settings && PlacementOf(app) == placement,
               "saved " + record + "\n  read back " + Describe(app));
    return 0;
}
