// An in-memory desktop for tests: windows of other applications with titles, pixels and key
// reactions, the foreground, picks and outlines. Our own windows appear on it too: the sim UI
// shows its dialogs and message boxes here (ShowOwnWindow), as a real UI's windows are windows
// of the real desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Types.h"
#include "desktop/Desktop.h"

// A window of another application.
struct SimWindow {
    std::string title;
    int width = 0; // outer size, frame included
    int height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB, width * height, top row first
    KeySequence keys;                  // every chord posted to it, in order
    // Those chords as the settings write them: "Home Page_Down ctrl+Home".
    std::string SentKeys() const;
    std::function<void(SimWindow&, const KeyChord&)> onKey;
    bool alive = true;
    // Keys posted to it fail with this reason (empty: they arrive).
    std::string keyFailure;
    // Chords for which this gives a reason fail with it (as keyFailure does for every key).
    std::function<std::string(const KeyChord&)> refuseKey;
};

// An outline ShowOutline put on screen.
struct SimOutline {
    WindowId window = kNoWindow;
    int x = 0, y = 0, w = 0, h = 0;
    bool shown = true; // until the program lets it go
};

// One of our own windows as the desktop sees it: its title, and its outer rectangle for grabs
// (none: it cannot be grabbed, as a message box here).
struct SimOwnWindow {
    std::function<std::string()> title;
    std::function<Rect()> rect;
};

class SimDesktop : public IDesktop {
public:
    SimDesktop();
    ~SimDesktop() override;

    // --- Foreign windows ---
    WindowId AddWindow(const std::string& title, int width = 640, int height = 480,
                       std::uint32_t colour = 0x808080);
    // A target that shows one layer per title: Home shows the first, any other chord the next
    // and stays on the last. Each layer fills the window with its own colour (LayerColour). With a
    // draw delay the title changes at once and the colour follows that much later.
    WindowId AddLayeredWindow(const std::vector<std::string>& titles, int width = 640,
                              int height = 480, int drawDelayMs = 0);
    static std::uint32_t LayerColour(int layer);
    SimWindow& Window(WindowId id);
    void CloseWindow(WindowId id);
    void SetForeground(WindowId id);
    // Changes that watches of the window report (a plain write to Window(id) is not seen).
    void SetTitle(WindowId id, const std::string& title);
    void Fill(WindowId id, std::uint32_t colour);
    // Whether WatchWindow gives watches (true) or, like a backend that cannot learn of changes,
    // none.
    void SetWatchable(bool watchable) { m_watchable = watchable; }
    // How many watches are alive now.
    int WatchCount() const { return static_cast<int>(m_watches.size()); }

    // The display's bits per pixel for grabs: 32, 24, 16 (5-6-5) or 8 (a palette).
    void SetDisplayDepth(int bitsPerPixel) { m_depth = bitsPerPixel; }
    // Every later grab fails with this reason (empty: grabs work again).
    void FailGrabs(const std::string& reason) { m_grabFailure = reason; }
    // How many grabs have been made so far.
    int GrabCount() const { return m_grabs; }

    // --- The event loop the desktop's changes arrive on ---
    // Runs an action ms from now on the UI's loop; the sim UI sets it. Without one, changes
    // reach no watch.
    using Schedule = std::function<void(std::int64_t ms, std::function<void()> action)>;
    void SetSchedule(Schedule schedule) { m_schedule = std::move(schedule); }

    // --- Our own windows, as the sim UI shows them ---
    WindowId NewWindowId() { return m_nextId++; }
    void ShowOwnWindow(WindowId id, SimOwnWindow window) { m_own[id] = std::move(window); }
    void HideOwnWindow(WindowId id) { m_own.erase(id); }
    // Brings one of our own windows to the front, or gives the front back to the window that
    // had it (SetForeground, by contrast, is the user activating another application).
    void Activate(WindowId id) { m_foreground = id; }

    // --- Picking ---
    // Plays the user's part in PickDrag: fills the drag and returns true, or returns false
    // (cancelled; with an error, the pick could not begin). Without a script a pick is
    // cancelled.
    void SetPickScript(std::function<bool(PickedDrag&, std::string&)> script) {
        m_pickScript = std::move(script);
    }
    // Whether this desktop offers Pick and Show (sway does not).
    bool pickAndShow = true;
    // Whether the desktop tells titles (GNOME without our shell extension does not).
    bool knowsTitles = true;
    // Every outline shown so far, in order; the program's hold on each decides `shown`.
    const std::vector<SimOutline>& Outlines() const { return *m_outlines; }

    // --- What the backend holds for a run's grabs: PrepareGrabs until ReleaseGrabs ---
    const std::set<WindowId>& HeldGrabs() const { return m_heldGrabs; }

    // IDesktop
    WindowId GetForegroundWindow() override { return m_foreground; }
    std::string GetWindowText(WindowId window) override;
    bool PostKey(WindowId window, const KeyChord& chord, std::string& error) override;
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error) override;
    void PrepareGrabs(WindowId window) override { m_heldGrabs.insert(window); }
    void ReleaseGrabs(WindowId window) override { m_heldGrabs.erase(window); }
    // Why grabs read the screen, as a backend without the window's own pixels says; empty: they
    // do not.
    std::string screenGrabReason;
    std::string ScreenGrabReason() override { return screenGrabReason; }
    std::unique_ptr<IWindowWatch> WatchWindow(WindowId window, const WatchArea& area,
                                              WindowChanged changed) override;
    bool PickDrag(PickedDrag& drag, std::string& error) override;
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) override;
    WindowId GetLastForeignWindow() override;
    // The live windows by id, each at (0, 0).
    bool ListWindows(std::vector<ListedWindow>& windows, std::string& error) override;
    // Makes the window the foreground one; fails for a closed window.
    bool ActivateWindow(WindowId window, std::string& error) override;
    bool CanPickAndShow() override { return pickAndShow; }
    bool KnowsTitles() override { return knowsTitles; }
    bool IsOwnWindow(WindowId window) override;

private:
    class Watch;

    void Later(std::int64_t ms, std::function<void()> action);
    // Tells the window's watches, from the event loop, that it changed.
    void Changed(WindowId id);

    std::map<WindowId, SimWindow> m_windows;
    std::map<WindowId, SimOwnWindow> m_own;
    WindowId m_nextId = 100;
    std::set<WindowId> m_heldGrabs;
    WindowId m_foreground = kNoWindow;
    // The last window of another application that SetForeground made the foreground one.
    WindowId m_lastForeign = kNoWindow;
    int m_depth = 32;
    std::string m_grabFailure;
    std::vector<std::uint8_t> m_grabBuffer;
    int m_grabs = 0;
    Schedule m_schedule;

    bool m_watchable = true;
    std::vector<Watch*> m_watches;

    std::function<bool(PickedDrag&, std::string&)> m_pickScript;
    // Shared with the outlines handed out, which may outlive a test's look at them.
    std::shared_ptr<std::vector<SimOutline>> m_outlines =
        std::make_shared<std::vector<SimOutline>>();
};
