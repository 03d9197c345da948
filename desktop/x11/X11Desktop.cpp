#include "desktop/x11/X11Desktop.h"

#include "desktop/x11/X11Windows.h"

X11Desktop::X11Desktop(EventPump pump, std::function<bool(WindowId)> isOwnWindow)
    : m_windows(std::make_unique<X11Windows>()), m_pump(std::move(pump)),
      m_isOwnWindow(std::move(isOwnWindow)) {}

X11Desktop::~X11Desktop() = default;

bool X11Desktop::Open(std::string& error) {
    return m_windows->Open(nullptr, error);
}

WindowId X11Desktop::GetForegroundWindow() {
    return m_windows->GetForegroundWindow();
}

std::string X11Desktop::GetWindowText(WindowId window) {
    return m_windows->GetWindowText(window);
}

bool X11Desktop::PostKey(WindowId window, const KeyChord& chord, std::string& error) {
    return m_windows->PostKey(window, chord, error);
}

bool X11Desktop::GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                                  std::string& error) {
    return m_windows->GrabWindowPixels(window, x, y, w, h, frame, error);
}

namespace {
// The watch as the program holds it: X11Windows watches, the UI's loop pumps its events.
class X11WindowWatch : public IWindowWatch {
public:
    X11WindowWatch(X11Windows& windows, WindowId window, const EventPump& pump)
        : m_windows(windows), m_window(window),
          m_pump(pump(windows.ConnectionFd(), [&windows] { windows.Pump(); })) {}
    ~X11WindowWatch() override { m_windows.Unwatch(m_window); }
    void SetArea(const WatchArea& area) override { m_windows.SetWatchArea(area); }
    bool Flush() override { return m_windows.FlushWatch(); }

private:
    X11Windows& m_windows;
    WindowId m_window;
    std::shared_ptr<void> m_pump;
};
} // namespace

std::string X11Desktop::ScreenGrabReason() {
    return m_windows->ScreenGrabReason();
}

void X11Desktop::PrepareGrabs(WindowId window) {
    m_windows->PrepareGrabs(window);
}

void X11Desktop::ReleaseGrabs(WindowId window) {
    m_windows->ReleaseGrabs(window);
}

std::unique_ptr<IWindowWatch> X11Desktop::WatchWindow(WindowId window, const WatchArea& area,
                                                      WindowChanged changed) {
    if (!m_windows->Watch(window, area, std::move(changed))) {
        return nullptr;
    }
    return std::make_unique<X11WindowWatch>(*m_windows, window, m_pump);
}

// The pick runs on the connection of other applications' windows and holds the event loop of
// our own until it ends: timers wait, so that no key of a run in progress goes to the pick's
// keyboard grab instead of the target, and no frame is grabbed with the outline in it.
bool X11Desktop::PickDrag(PickedDrag& drag, std::string& error) {
    return m_windows->PickDrag(drag, error);
}

std::unique_ptr<IOutline> X11Desktop::ShowOutline(WindowId window, int x, int y, int w, int h) {
    return m_windows->ShowOutline(window, x, y, w, h);
}

WindowId X11Desktop::GetLastForeignWindow() {
    return m_windows->GetLastForeignWindow(m_isOwnWindow);
}

bool X11Desktop::ListWindows(std::vector<ListedWindow>& windows, std::string& error) {
    (void)error;
    windows = m_windows->ListWindows(m_isOwnWindow);
    return true;
}

bool X11Desktop::ActivateWindow(WindowId window, std::string& error) {
    return m_windows->ActivateWindow(window, error);
}
