// Our connection to the session bus, as the KDE face uses it: KWin's scripting (a script that
// reports the windows to this connection's own name), and its ScreenShot2 captures, whose pixels
// come through a pipe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_slot;

// One capture as ScreenShot2 returns it: rows of 32-bit pixels, bytes blue, green, red and alpha
// (QImage's ARGB32 and RGB32 in memory on a little-endian machine).
struct KWinCapture {
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    std::vector<std::uint8_t> pixels;
};

class KWinBus {
public:
    KWinBus() = default;
    ~KWinBus();
    KWinBus(const KWinBus&) = delete;
    KWinBus& operator=(const KWinBus&) = delete;

    // Connects to the session bus and serves the report object, each report going to
    // `reported`. False with a reason when there is no session bus or KWin is not on it.
    bool Open(std::function<void(const std::string&)> reported, std::string& error);
    // Writes the script to a file, loads it into KWin under a name of this process, and starts
    // it. False with a reason when KWin refused.
    bool LoadScript(const std::string& text, std::string& error);
    // Handles every message that has come in (the script's reports), without waiting.
    void Process();
    // Waits up to timeoutMs for messages and handles them; false when the connection broke.
    bool ProcessFor(int timeoutMs);
    // The connection's descriptor, for the UI's event loop.
    int Fd() const;
    // This connection's unique name on the bus.
    std::string UniqueName() const;

    // The window's pixels, its frame included, as CaptureWindow gives them; false with the
    // reason (KWin's own error text for a refusal: see RefusedByKWin).
    bool CaptureWindow(const std::string& uuid, KWinCapture& capture, std::string& error);
    // The screen's pixels of the rectangle in layout pixels, through CaptureArea.
    bool CaptureArea(int x, int y, int w, int h, KWinCapture& capture, std::string& error);
    // Whether the last capture failed because KWin does not authorise this program.
    bool RefusedByKWin() const { return m_refused; }

private:
    bool Capture(const char* method, const std::function<int(struct sd_bus_message*)>& arguments,
                 KWinCapture& capture, std::string& error);

    sd_bus* m_bus = nullptr;
    sd_bus_slot* m_object = nullptr;
    std::function<void(const std::string&)> m_reported;
    std::string m_scriptPath;
    std::string m_pluginName;
    bool m_scriptLoaded = false;
    bool m_refused = false;
};
