#include "desktop/win32/Win32WindowWatch.h"

#include "base/win32/Win32Text.h"
#include "desktop/Desktop.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace {
// The live watches, for the system's callbacks, which carry no pointer of ours. One thread
// (the user interface's) makes, runs and ends them all.
std::vector<Win32WindowWatch*>& Watches() {
    static std::vector<Win32WindowWatch*> watches;
    return watches;
}

// The bytes of one of a frame's rows, without the padding.
std::size_t RowBytes(const ScreenBitmap& frame) {
    return (static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.bitsPerPixel) +
            7) /
           8;
}

// Whether the frame shows the rows kept, compared in place.
bool ShowsRows(const ScreenBitmap& frame, const std::vector<std::uint8_t>& rows) {
    const std::size_t rowBytes = RowBytes(frame);
    if (rows.size() != rowBytes * static_cast<std::size_t>(frame.height)) {
        return false;
    }
    for (int y = 0; y < frame.height; ++y) {
        if (std::memcmp(rows.data() + rowBytes * static_cast<std::size_t>(y), frame.Row(y),
                        rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

void KeepRows(const ScreenBitmap& frame, std::vector<std::uint8_t>& rows) {
    const std::size_t rowBytes = RowBytes(frame);
    rows.resize(rowBytes * static_cast<std::size_t>(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(rows.data() + rowBytes * static_cast<std::size_t>(y), frame.Row(y), rowBytes);
    }
}
} // namespace

std::unique_ptr<Win32WindowWatch> Win32WindowWatch::Start(HWND window, const WatchArea& area,
                                                          WindowChanged changed) {
    DWORD process = 0;
    const DWORD thread = IsWindow(window) ? GetWindowThreadProcessId(window, &process) : 0;
    if (thread == 0) {
        return nullptr;
    }
    std::unique_ptr<Win32WindowWatch> watch(new Win32WindowWatch(window, area, std::move(changed)));
    // Out of context: the events come to this thread's message loop, never into the target.
    watch->m_hook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr,
                        &Win32WindowWatch::NameChanged, process, thread, WINEVENT_OUTOFCONTEXT);
    if (watch->m_hook == nullptr) {
        return nullptr;
    }
    watch->Look();
    watch->m_pending = false; // the first look is what "before" means
    watch->Busy();            // and a key has just been sent
    return watch->m_timer != 0 ? std::move(watch) : nullptr;
}

Win32WindowWatch::Win32WindowWatch(HWND window, const WatchArea& area, WindowChanged changed)
    : m_window(window), m_area(area), m_changed(std::move(changed)),
      m_busySince(GetTickCount() - kBusyMs) {
    Watches().push_back(this);
}

Win32WindowWatch::~Win32WindowWatch() {
    if (m_timer != 0) {
        KillTimer(nullptr, m_timer);
    }
    if (m_hook != nullptr) {
        UnhookWinEvent(m_hook);
    }
    std::erase(Watches(), this);
}

void Win32WindowWatch::SetArea(const WatchArea& area) {
    m_area = area;
    Look();
    m_pending = false; // the new area's first look is its "before"
}

bool Win32WindowWatch::Flush() {
    // A look sees the title too: name-change events still queued need not be read first, and
    // reading them could run our own windows' sent messages inside the caller's call.
    Look();
    return std::exchange(m_pending, false);
}

void CALLBACK Win32WindowWatch::NameChanged(HWINEVENTHOOK hook, DWORD, HWND window, LONG object,
                                            LONG child, DWORD, DWORD) {
    for (Win32WindowWatch* watch : Watches()) {
        if (watch->m_hook == hook && window == watch->m_window && object == OBJID_WINDOW &&
            child == CHILDID_SELF) {
            // Reported from the next tick: this may run inside any call that reads messages.
            watch->m_pending = true;
            watch->Busy();
        }
    }
}

void CALLBACK Win32WindowWatch::Tick(HWND, UINT, UINT_PTR timer, DWORD) {
    const auto& watches = Watches();
    const auto it =
        std::find_if(watches.begin(), watches.end(),
                     [timer](const Win32WindowWatch* w) { return w->m_timer == timer; });
    if (it == watches.end()) {
        KillTimer(nullptr, timer);
        return;
    }
    Win32WindowWatch& watch = **it;
    watch.Look();
    watch.Schedule();
    if (std::exchange(watch.m_pending, false)) {
        // The report may end the watch: nothing of it is touched afterwards.
        const WindowChanged changed = watch.m_changed;
        changed();
    }
}

void Win32WindowWatch::Look() {
    // Where the system sends no name-change event (Wine 8 does not), the title is compared here:
    // reading another process's title costs no message to it.
    std::string title = WindowTitleUtf8Of(m_window);
    if (title != m_title) {
        m_title = std::move(title);
        m_pending = true;
        Busy();
    }
    // An area no grab can take leaves the title alone to watch.
    if (m_area.w < 1 || m_area.h < 1 || m_area.w > kMaxGrabSide || m_area.h > kMaxGrabSide ||
        std::int64_t{m_area.w} * m_area.h > kMaxGrabPixels) {
        return;
    }
    ScreenBitmap frame;
    std::string error;
    const bool grabbed =
        m_grabber.Grab(m_window, m_area.x, m_area.y, m_area.w, m_area.h, frame, error);
    // A grab that fails counts as a change once, as the window going away is one.
    bool changed = grabbed != m_seenGrab;
    if (grabbed && !ShowsRows(frame, m_seen)) {
        KeepRows(frame, m_seen);
        changed = true;
    }
    m_seenGrab = grabbed;
    if (changed) {
        m_pending = true;
        Busy();
    }
}

void Win32WindowWatch::Busy() {
    m_busySince = GetTickCount();
    Schedule();
}

void Win32WindowWatch::Schedule() {
    const UINT rate = GetTickCount() - m_busySince < kBusyMs ? kBusyTickMs : kIdleTickMs;
    if (m_timer != 0 && rate == m_rate) {
        return;
    }
    if (m_timer != 0) {
        KillTimer(nullptr, m_timer);
    }
    m_timer = SetTimer(nullptr, 0, rate, &Win32WindowWatch::Tick);
    m_rate = rate;
}
