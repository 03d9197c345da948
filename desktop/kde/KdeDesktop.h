// The desktop face on KDE Plasma (KWin) on Wayland: windows from a KWin script that reports them
// over D-Bus, grabs through KWin's ScreenShot2, keys through KWin's fake input. Our own windows
// stay with the UI face (FLTK under XWayland). KWin gives captures and fake input only to a
// program whose installed desktop entry asks for them; without it the face says what to install.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "desktop/kde/KWinBus.h"
#include "desktop/kde/KWinFakeInput.h"
#include "desktop/kde/KWinWindows.h"

class KdeDesktop : public IDesktop {
public:
    // pump: how the UI's event loop reads the bus. isOwnX11Window tells the X windows the UI
    // face shows for us (our windows are XWayland clients here).
    KdeDesktop(EventPump pump, std::function<bool(std::uint64_t)> isOwnX11Window);
    ~KdeDesktop() override;

    // Whether this session looks like Plasma on Wayland: WAYLAND_DISPLAY set and KDE among
    // XDG_CURRENT_DESKTOP's names.
    static bool InKdeSession();
    // Connects to the session bus and to KWin, loads the script and waits for its first report.
    // False with a reason when KWin is not there or the script did not report. A refusal of
    // captures or keys is no failure: DesktopNotice then says what to install.
    bool Open(std::string& error);

    WindowId GetForegroundWindow() override;
    std::string GetWindowText(WindowId window) override;
    // To the window only when it holds the keyboard focus: KWin gives fake keys to that one.
    bool PostKey(WindowId window, const KeyChord& chord, std::string& error) override;
    bool CanSendKey(const KeyChord& chord, std::string& error) override;
    // The window's own pixels (CaptureWindow) where the rectangle lies inside it, else the
    // screen's (CaptureArea).
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error) override;
    std::string ScreenGrabReason() override { return m_screenGrabReason; }
    // No picking or outlines: KWin lets no ordinary window take the pointer above the others.
    bool PickDrag(PickedDrag& drag, std::string& error) override;
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) override;
    bool CanPickAndShow() override { return false; }
    WindowId GetLastForeignWindow() override;
    // KWin's stacking order, topmost first.
    bool ListWindows(std::vector<ListedWindow>& windows, std::string& error) override;
    // Our own numbers for KWin's window ids, given in the order the windows are first seen.
    std::string WindowIdText(WindowId window) override { return std::to_string(window); }
    std::string DesktopNotice() override { return m_notice; }
    bool IsOwnWindow(WindowId window) override;

    // The window as KWin last reported it; nothing when it is gone.
    std::optional<KWinWindow> FindWindow(WindowId window);
    // Our number for a window of the report (given on first sight).
    WindowId IdOf(const KWinWindow& window);
    // The input this face keys with, for tests that click.
    KWinFakeInput& FakeInput() { return m_input; }

private:
    void Reported(const std::string& json);
    // Takes in the reports that have come, so that answers are as fresh as KWin's last word.
    void Refresh() { m_bus.Process(); }
    bool IsOwn(const KWinWindow& window) const;

    EventPump m_pump;
    std::function<bool(std::uint64_t)> m_isOwnX11Window;
    KWinBus m_bus;
    KWinFakeInput m_input;
    bool m_inputOpen = false;
    std::string m_inputError;
    std::shared_ptr<void> m_pumpHandle;
    std::optional<std::vector<KWinWindow>> m_windows;
    std::map<std::string, WindowId> m_ids;
    WindowId m_nextId = 1;
    KWinCapture m_capture;
    std::string m_screenGrabReason;
    std::string m_notice;
};

// What the user must install so that KWin lets the program at `executable` capture and key
// windows: a desktop entry naming it, with the two interfaces it asks for.
std::string KdeAuthorisationNotice(const std::string& executable, const std::string& refusal);
