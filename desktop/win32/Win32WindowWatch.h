// A watch on a window of another process (IDesktop::WatchWindow) that does not look at it all
// the time. The title comes from the system: a WinEvent hook, out of context, tells of every
// name change of the target's thread through our own message loop; each look compares the title
// too, for a system that sends no such event (Wine 8). Pixels have no event at all,
// so the watch compares grabs of the area on a timer, at the fast rate (kBusyTickMs) only where
// a change may be under way: for kBusyMs after the start (a key has just been sent), after a new
// title (the layer it names is being painted: under the title stop rule no pixel counts before
// it) and after new pixels (the painting may go on). Else it looks at the slow rate (kIdleTickMs),
// which finds the first new pixels of a target that keeps its title (the picture stop rule) a
// little later; the fast rate then sees the painting end. A flush compares title and pixels at
// once.
#pragma once

#include "base/win32/Win32Api.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/WindowWatch.h"
#include "desktop/win32/Win32ScreenGrabber.h"

class Win32WindowWatch : public IWindowWatch {
public:
    static constexpr UINT kBusyTickMs = USER_TIMER_MINIMUM;
    static constexpr UINT kIdleTickMs = 100;
    static constexpr DWORD kBusyMs = 500;

    // Null when the window is gone or the system gives no hook.
    static std::unique_ptr<Win32WindowWatch> Start(HWND window, const WatchArea& area,
                                                   WindowChanged changed);
    ~Win32WindowWatch() override;
    Win32WindowWatch(const Win32WindowWatch&) = delete;
    Win32WindowWatch& operator=(const Win32WindowWatch&) = delete;

    void SetArea(const WatchArea& area) override;
    bool Flush() override;

private:
    Win32WindowWatch(HWND window, const WatchArea& area, WindowChanged changed);

    static void CALLBACK NameChanged(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                     LONG child, DWORD thread, DWORD time);
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD);
    // Compares the area with the last look; a change makes the watch busy.
    void Look();
    void Busy();
    // The timer at the rate the watch needs now.
    void Schedule();

    HWND m_window;
    WatchArea m_area;
    WindowChanged m_changed;
    HWINEVENTHOOK m_hook = nullptr;
    UINT_PTR m_timer = 0;
    UINT m_rate = 0;
    DWORD m_busySince = 0;
    // A change seen and not yet reported.
    bool m_pending = false;

    Win32ScreenGrabber m_grabber;
    std::string m_title;
    // The area's pixels at the last look, row by row; none when that grab failed.
    std::vector<std::uint8_t> m_seen;
    bool m_seenGrab = false;
};
