// An in-memory UI for tests: our own dialogs with in-memory controls, message boxes, and timers
// driven by the test's own clock. Its windows appear on a sim desktop, which runs its changes on
// this UI's loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "desktop/sim/SimDesktop.h"
#include "ui/Ui.h"
#include "ui/Wnd.h"

class SimDialogPeer;

struct SimMessageBox {
    WindowId window = kNoWindow; // the foreground window while the box is open
    std::string text;
    std::string caption;
    MessageBoxIcon icon = MessageBoxIcon::Information;
};

class SimUi : public IUi {
public:
    explicit SimUi(SimDesktop& desktop);
    ~SimUi() override;

    // --- Clock and timers ---
    std::int64_t Now() const { return m_now; }
    std::int64_t MonotonicMs() override { return m_now; }
    // Moves the clock forward, firing every timer and running every action that falls due, in
    // time order.
    void Advance(std::int64_t ms);
    // Runs the action ms from now, as the event loop would.
    void After(std::int64_t ms, std::function<void()> action);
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

    // --- The process ---
    std::string moduleFileName = "/opt/layercopier/layercopier";
    std::string currentDirectory = "/home/user";
    std::string homeDirectory = "/home/user";

    // IUi
    std::string GetModuleFileName() override { return moduleFileName; }
    std::string GetCurrentDirectory() override { return currentDirectory; }
    std::string GetUserHomeDirectory() override { return homeDirectory; }
    std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner,
                                                  const DialogTemplate& dialog) override;
    void MessageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override;

private:
    friend class SimDialogPeer;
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

    WindowId NewId() { return m_desktop.NewWindowId(); }
    void StartTimer(SimDialogPeer* peer, unsigned id, int period);
    void StopTimer(SimDialogPeer* peer, unsigned id);
    void StopTimers(SimDialogPeer* peer);
    const Timer* FindTimer(const CWnd& window, unsigned id) const;
    void Opened(SimDialogPeer* peer);
    void Closed(SimDialogPeer* peer);
    void RunScript(SimDialogPeer& peer);

    SimDesktop& m_desktop;
    std::int64_t m_now = 0;
    std::uint64_t m_timerOrder = 0;
    std::vector<Timer> m_timers;
    std::vector<Action> m_actions;

    std::function<void(SimDialogPeer&)> m_script;
    std::function<void(const SimMessageBox&)> m_boxScript;
    std::vector<SimDialogPeer*> m_open;
    std::vector<SimMessageBox> m_boxes;
};
