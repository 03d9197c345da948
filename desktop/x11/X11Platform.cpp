#include "desktop/x11/X11Platform.h"

#include "base/ProcessInfo.h"
#include "desktop/x11/X11Windows.h"
#include "ui/fltk/FltkConnectionPump.h"
#include "ui/fltk/FltkUi.h"

X11Platform::X11Platform()
    : m_windows(std::make_unique<X11Windows>()), m_ui(std::make_unique<FltkUi>()) {}

X11Platform::~X11Platform() = default;

bool X11Platform::Open(std::string& error) {
    return m_ui->Open(error) && m_windows->Open(nullptr, error);
}

WindowId X11Platform::GetForegroundWindow() {
    return m_windows->GetForegroundWindow();
}

std::string X11Platform::GetWindowText(WindowId window) {
    return m_windows->GetWindowText(window);
}

bool X11Platform::PostKey(WindowId window, const KeyChord& chord, std::string& error) {
    return m_windows->PostKey(window, chord, error);
}

bool X11Platform::GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                                   std::string& error) {
    return m_windows->GrabWindowPixels(window, x, y, w, h, frame, error);
}

namespace {
// The watch as the program holds it: X11Windows watches, FLTK's loop pumps its events.
class X11WindowWatch : public IWindowWatch {
public:
    X11WindowWatch(X11Windows& windows, WindowId window)
        : m_windows(windows), m_window(window),
          m_pump(windows.ConnectionFd(), [&windows] { windows.Pump(); }) {}
    ~X11WindowWatch() override { m_windows.Unwatch(m_window); }
    void SetArea(const WatchArea& area) override { m_windows.SetWatchArea(area); }
    bool Flush() override { return m_windows.FlushWatch(); }

private:
    X11Windows& m_windows;
    WindowId m_window;
    FltkConnectionPump m_pump;
};
} // namespace

std::string X11Platform::ScreenGrabReason() {
    return m_windows->ScreenGrabReason();
}

void X11Platform::PrepareGrabs(WindowId window) {
    m_windows->PrepareGrabs(window);
}

void X11Platform::ReleaseGrabs(WindowId window) {
    m_windows->ReleaseGrabs(window);
}

std::unique_ptr<IWindowWatch> X11Platform::WatchWindow(WindowId window, const WatchArea& area,
                                                       WindowChanged changed) {
    if (!m_windows->Watch(window, area, std::move(changed))) {
        return nullptr;
    }
    return std::make_unique<X11WindowWatch>(*m_windows, window);
}

// The pick runs on the connection of other applications' windows and holds the event loop of
// our own until it ends: timers wait, so that no key of a run in progress goes to the pick's
// keyboard grab instead of the target, and no frame is grabbed with the outline in it.
bool X11Platform::PickDrag(PickedDrag& drag, std::string& error) {
    return m_windows->PickDrag(drag, error);
}

std::unique_ptr<IOutline> X11Platform::ShowOutline(WindowId window, int x, int y, int w, int h) {
    return m_windows->ShowOutline(window, x, y, w, h);
}

WindowId X11Platform::GetLastForeignWindow() {
    return m_windows->GetLastForeignWindow(
        [this](WindowId window) { return m_ui->IsOwnWindow(window); });
}

std::string X11Platform::GetModuleFileName() {
    return ExecutablePath();
}
std::string X11Platform::GetCurrentDirectory() {
    return CurrentDirectory();
}
std::string X11Platform::GetUserHomeDirectory() {
    return PasswdHomeDirectory();
}

bool X11Platform::IsOwnWindow(WindowId window) {
    return m_ui->IsOwnWindow(window);
}

std::unique_ptr<IDialogPeer> X11Platform::CreateDialogPeer(CDialog& owner,
                                                           const DialogTemplate& dialog) {
    return m_ui->CreateDialogPeer(owner, dialog);
}

void X11Platform::MessageBox(const std::string& text, const std::string& caption,
                             MessageBoxIcon icon) {
    m_ui->MessageBox(text, caption, icon);
}
