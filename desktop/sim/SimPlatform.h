// An in-memory platform for tests: foreign windows with titles, pixels and key reactions, our own
// dialogs with in-memory controls, and timers driven by the test's own clock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "ui/Wnd.h"

class SimDialogPeer;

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

struct SimMessageBox {
    WindowId window = kNoWindow; // the foreground window while the box is open
    std::string text;
    std::string caption;
    MessageBoxIcon icon = MessageBoxIcon::Information;
};

class SimPlatform : public IPlatform {
public:
    SimPlatform();
    ~SimPlatform() override;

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

    // --- Clock and timers ---
    std::int64_t Now() const { return m_now; }
    std::int64_t MonotonicMs() override { return m_now; }
    // Moves the clock forward, firing every timer and running every action that falls due, in
    // time order.
    void Advance(std::int64_t ms);
    // Runs the action ms from now, as the event loop would.
    void After(std::int64_t ms, std::function<void()> action);
    // How many grabs have been made so far.
    int GrabCount() const { return m_grabs; }
    bool TimerRunning(const CWnd& window, unsigned id) const;
    // Period of a running timer, or -1.
    int TimerPeriod(const CWnd& window, unsigned id) const;

    // --- Our own dialogs ---
    // Called with each dialog once it is initialised and shown, inside its RunModal. The
    // dialog ends when the script calls EndModal (through the program); when the script returns
    // without that, RunModal returns -1.
    void SetModalScript(std::function<void(SimDialogPeer&)> script) {
        m_script = std::move(script);
    }
    const std::vector<SimMessageBox>& MessageBoxes() const { return m_boxes; }
    // Runs while a message box is open (the box closes when it returns). The box is the
    // foreground window meanwhile, as a real one is once it shows.
    void SetMessageBoxScript(std::function<void(const SimMessageBox&)> script) {
        m_boxScript = std::move(script);
    }

    // --- Picking ---
    // Plays the user's part in PickDrag: fills the drag and returns true, or returns false
    // (cancelled; with an error, the pick could not begin). Without a script a pick is
    // cancelled.
    void SetPickScript(std::function<bool(PickedDrag&, std::string&)> script) {
        m_pickScript = std::move(script);
    }
    // Whether this desktop offers Pick and Show (sway does not).
    bool pickAndShow = true;
    // Every outline shown so far, in order; the program's hold on each decides `shown`.
    const std::vector<SimOutline>& Outlines() const { return *m_outlines; }

    // --- What the backend holds for a run's grabs: PrepareGrabs until ReleaseGrabs ---
    const std::set<WindowId>& HeldGrabs() const { return m_heldGrabs; }

    // --- The process ---
    std::string moduleFileName = "/opt/layercopier/layercopier";
    std::string currentDirectory = "/home/user";
    std::string homeDirectory = "/home/user";

    // IPlatform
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
    std::string GetModuleFileName() override { return moduleFileName; }
    std::string GetCurrentDirectory() override { return currentDirectory; }
    std::string GetUserHomeDirectory() override { return homeDirectory; }
    bool PickDrag(PickedDrag& drag, std::string& error) override;
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) override;
    WindowId GetLastForeignWindow() override;
    bool CanPickAndShow() override { return pickAndShow; }
    bool IsOwnWindow(WindowId window) override;
    std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner,
                                                  const DialogTemplate& dialog) override;
    void MessageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override;

private:
    friend class SimDialogPeer;
    class Watch;
    struct Action {
        std::int64_t due;
        std::uint64_t order;
        std::function<void()> run;
    };
    struct Timer {
        SimDialogPeer* peer;
        unsigned id;
        int period;
        std::int64_t due;
        std::uint64_t order;
    };

    WindowId NewId() { return m_nextId++; }
    void StartTimer(SimDialogPeer* peer, unsigned id, int period);
    void StopTimer(SimDialogPeer* peer, unsigned id);
    void StopTimers(SimDialogPeer* peer);
    const Timer* FindTimer(const CWnd& window, unsigned id) const;
    void Opened(SimDialogPeer* peer);
    void Closed(SimDialogPeer* peer);
    void RunScript(SimDialogPeer& peer);
    // Tells the window's watches, from the event loop, that it changed.
    void Changed(WindowId id);

    std::map<WindowId, SimWindow> m_windows;
    WindowId m_nextId = 100;
    std::set<WindowId> m_heldGrabs;
    WindowId m_foreground = kNoWindow;
    // The last window of another application that SetForeground made the foreground one.
    WindowId m_lastForeign = kNoWindow;
    int m_depth = 32;
    std::string m_grabFailure;
    std::vector<std::uint8_t> m_grabBuffer;

    std::int64_t m_now = 0;
    std::uint64_t m_timerOrder = 0;
    std::vector<Timer> m_timers;
    std::vector<Action> m_actions;
    int m_grabs = 0;

    bool m_watchable = true;
    std::vector<Watch*> m_watches;

    std::function<bool(PickedDrag&, std::string&)> m_pickScript;
    // Shared with the outlines handed out, which may outlive a test's look at them.
    std::shared_ptr<std::vector<SimOutline>> m_outlines =
        std::make_shared<std::vector<SimOutline>>();

    std::function<void(SimDialogPeer&)> m_script;
    std::function<void(const SimMessageBox&)> m_boxScript;
    std::vector<SimDialogPeer*> m_open;
    std::vector<SimMessageBox> m_boxes;
    std::vector<WindowId> m_openBoxes;
};
