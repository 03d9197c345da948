// sample-target.exe: a plain Win32 window that shows N "layers", the way a 3D application's
// preview window does for Layercopier. Home shows the first layer, Page Down the next one; on
// the last layer Page Down changes nothing. The title names the layer, so a capture run ends
// there. It draws what the X11 sample target draws (tools/SampleTargetLayout.h) and takes the
// same options (tools/SampleTargetOptions.h):
//
//   --layers N        number of layers (default 3, or the number of titles given)
//   --titles a,b,c    the layers' titles, in order; repeats allowed (default "Layer 1 of N"...)
//   --title TEXT      one more layer title (may be repeated; keeps commas)
//   --size WxH        client area size (default 320x240)
//   --pos X,Y         the window's outer top-left corner (default 100,100)
//   --log FILE        append one line per event: "ready 0x<HWND>" once shown and painted, then
//                     "press <key> posted|real" per WM_KEYDOWN (and WM_SYSKEYDOWN), "chord
//                     <description>" per key with the modifiers held as GetKeyState tells them
//                     ("ctrl+Home", "shift+G"), and "layer <n>" (from 1) per change of layer.
//                     A key whose lParam is 0 was posted by a program (as Layercopier posts
//                     them); a real key press carries its scan code there.
//   --react-delay MS  wait this long after a key before changing layer (a slow target)
//   --draw-delay MS   change the title at once, paint the layer this long later (a slow
//                     renderer); the log then says "drawn <n>" when the pixels follow
//   --wrap            the next key on the last layer goes to the first
//   --static-title    the title stays the first layer's
//   --start-layer N   the layer shown at start, from 1 (default 1)
//   --first-key KEYS  the key description (base/Keys.h) that goes to the first layer
//                     (default Home)
//   --next-key KEYS   the key description that goes to the next layer (default Next); a
//                     sequence ("g g") acts when its last chord comes
//   --help            this text
//
// The window comes to the foreground when clicked and closes on WM_CLOSE.

#include <windows.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "base/Keys.h"
#include "desktop/win32/Win32KeyNames.h"
#include "tools/SampleTargetKeys.h"
#include "tools/SampleTargetLayout.h"
#include "tools/SampleTargetOptions.h"

namespace {

const char kUsage[] =
    "usage: sample-target [--layers N] [--titles a,b,c] [--title TEXT]... [--size WxH]\n"
    "                     [--pos X,Y] [--log FILE] [--react-delay MS] [--draw-delay MS]\n"
    "                     [--wrap] [--static-title] [--first-key KEYS] [--next-key KEYS]\n"
    "                     [--start-layer N]\n"
    "Shows N layers; Home = first layer, Page Down = next (stays on the last).\n";

const char kClassName[] = "LayercopierSampleTarget";
// Fires when the oldest held-back key is due.
constexpr UINT_PTR kReactTimer = 1;
// Fires once after the first paint: the window's pixels have reached the screen by then.
constexpr UINT_PTR kReadyTimer = 2;
constexpr UINT kReadyDelayMs = 100;
// Fires when a layer whose title already changed is to be painted (--draw-delay).
constexpr UINT_PTR kDrawTimer = 3;

struct BrushDeleter {
    void operator()(HBRUSH brush) const { DeleteObject(brush); }
};
using Brush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDeleter>;

// The names the X11 target logs for the same keys, so both logs read alike.
std::string KeyName(WPARAM key) {
    switch (key) {
    case VK_HOME:
        return "Home";
    case VK_END:
        return "End";
    case VK_NEXT:
        return "Next";
    case VK_PRIOR:
        return "Prior";
    case VK_RETURN:
        return "Return";
    case VK_ESCAPE:
        return "Escape";
    case VK_SPACE:
        return "space";
    case VK_TAB:
        return "Tab";
    case VK_LEFT:
        return "Left";
    case VK_RIGHT:
        return "Right";
    case VK_UP:
        return "Up";
    case VK_DOWN:
        return "Down";
    default:
        break;
    }
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        return std::string(1, static_cast<char>(key));
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(key & 0xFFFF));
    return code;
}

COLORREF ToColorRef(sample_target::Rgb c) {
    return RGB(c.r, c.g, c.b);
}

class SampleTarget {
public:
    SampleTarget(const sample_target::Options& options, std::FILE* log)
        : m_options(options), m_log(log) {}

    bool Create(HINSTANCE instance);
    bool SetKeys(const std::string& first, const std::string& next) {
        return m_firstKey.Set(first) && m_nextKey.Set(next);
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Paint();
    void OnKeyDown(WPARAM key, LPARAM lParam);
    void ApplyKey(bool first);
    void ArmReactTimer();
    void Log(const std::string& line);

    const sample_target::Options& m_options;
    sample_target::KeyWatch m_firstKey;
    sample_target::KeyWatch m_nextKey;
    std::FILE* m_log;
    HWND m_window = nullptr;
    int m_layer = m_options.startLayer - 1; // the layer the title names
    int m_drawnLayer = m_layer;             // the layer the pixels show
    bool m_painted = false;
    // Keys a slow target has not reacted to yet: when each is due, oldest first, and whether it
    // goes to the first layer.
    std::deque<std::pair<ULONGLONG, bool>> m_pending;
};

void SampleTarget::Log(const std::string& line) {
    if (m_log != nullptr) {
        std::fprintf(m_log, "%s\n", line.c_str());
        std::fflush(m_log);
    }
}

bool SampleTarget::Create(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &SampleTarget::Procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (RegisterClassExA(&windowClass) == 0) {
        return false;
    }
    // A fixed-size window whose client area is exactly --size.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{0, 0, m_options.width, m_options.height};
    if (!AdjustWindowRectEx(&outer, style, FALSE, 0)) {
        return false;
    }
    const std::string title = sample_target::ShownTitle(m_options, 0);
    m_window = CreateWindowExA(0, kClassName, title.c_str(), style, m_options.x, m_options.y,
                               outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                               instance, this);
    if (m_window == nullptr) {
        return false;
    }
    ShowWindow(m_window, SW_SHOWNORMAL);
    UpdateWindow(m_window);
    return true;
}

LRESULT CALLBACK SampleTarget::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* self = static_cast<SampleTarget*>(create->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<SampleTarget*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return self->Handle(message, wParam, lParam);
}

LRESULT SampleTarget::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        Paint();
        if (!m_painted) {
            m_painted = true;
            SetTimer(m_window, kReadyTimer, kReadyDelayMs, nullptr);
        }
        return 0;
    case WM_ERASEBKGND:
        // Paint covers every pixel; erasing first would flash.
        return 1;
    case WM_LBUTTONDOWN:
        // Activation by a click is the system's; this makes sure under any window manager.
        SetForegroundWindow(m_window);
        SetFocus(m_window);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt chords come this way; F10 and Alt+F4 keep their meaning.
        OnKeyDown(wParam, lParam);
        return DefWindowProcA(m_window, message, wParam, lParam);
    case WM_TIMER:
        if (wParam == kReadyTimer) {
            KillTimer(m_window, kReadyTimer);
            char line[64];
            std::snprintf(line, sizeof line, "ready 0x%llx",
                          static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(m_window)));
            Log(line);
        } else if (wParam == kReactTimer) {
            KillTimer(m_window, kReactTimer);
            const ULONGLONG now = GetTickCount64();
            while (!m_pending.empty() && m_pending.front().first <= now) {
                const bool first = m_pending.front().second;
                m_pending.pop_front();
                ApplyKey(first);
            }
            ArmReactTimer();
        } else if (wParam == kDrawTimer) {
            KillTimer(m_window, kDrawTimer);
            m_drawnLayer = m_layer;
            InvalidateRect(m_window, nullptr, FALSE);
            UpdateWindow(m_window);
            Log("drawn " + std::to_string(m_drawnLayer + 1));
        }
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(m_window, message, wParam, lParam);
    }
}

void SampleTarget::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_window, &paint);
    if (dc == nullptr) {
        return;
    }
    const RECT all{0, 0, m_options.width, m_options.height};
    const Brush background(CreateSolidBrush(ToColorRef(sample_target::LayerColour(m_drawnLayer))));
    if (background) {
        FillRect(dc, &all, background.get());
    }
    const sample_target::Box box =
        sample_target::MarkerBox(m_drawnLayer, m_options.width, m_options.height);
    const RECT marker{box.x, box.y, box.x + box.w, box.y + box.h};
    const Brush foreground(CreateSolidBrush(ToColorRef(sample_target::MarkerColour(m_drawnLayer))));
    if (foreground) {
        FillRect(dc, &marker, foreground.get());
    }
    EndPaint(m_window, &paint);
}

bool Held(int key) {
    return (GetKeyState(key) & 0x8000) != 0;
}

// The key and the modifiers held with it, as the target reads them.
void SampleTarget::OnKeyDown(WPARAM key, LPARAM lParam) {
    Log("press " + KeyName(key) + (lParam == 0 ? " posted" : " real"));
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_LWIN ||
        key == VK_RWIN) {
        return;
    }
    const std::uint8_t modifiers =
        (Held(VK_CONTROL) ? kModCtrl : 0) | (Held(VK_SHIFT) ? kModShift : 0) |
        (Held(VK_MENU) ? kModAlt : 0) | (Held(VK_LWIN) || Held(VK_RWIN) ? kModSuper : 0);
    Log("chord " + DescribeChord(KeyChord{modifiers, 0, KeyName(key)}));
    // A chord of a description is this key when its virtual key is this one and the modifiers
    // held are its own, with those the layout types the keysym with (Shift for G).
    const KeyboardLayout layout = KeyboardLayoutOf(m_window);
    const auto is = [key, modifiers, &layout](const KeyChord& wanted) {
        const std::optional<VirtualKey> virtualKey = VirtualKeyOfKeysym(wanted.keysym, layout);
        return virtualKey && virtualKey->code == key &&
               (wanted.modifiers | virtualKey->modifiers) == modifiers;
    };
    const bool first = m_firstKey.Feed(is);
    const bool next = m_nextKey.Feed(is);
    if (!first && !next) {
        return;
    }
    if (m_options.reactDelayMs == 0) {
        ApplyKey(first);
        return;
    }
    m_pending.emplace_back(GetTickCount64() + static_cast<ULONGLONG>(m_options.reactDelayMs),
                           first);
    ArmReactTimer();
}

void SampleTarget::ArmReactTimer() {
    if (m_pending.empty()) {
        return;
    }
    const ULONGLONG now = GetTickCount64();
    const ULONGLONG due = m_pending.front().first;
    const UINT wait = due > now ? static_cast<UINT>(due - now) : USER_TIMER_MINIMUM;
    SetTimer(m_window, kReactTimer, wait, nullptr);
}

void SampleTarget::ApplyKey(bool first) {
    const int before = m_layer;
    m_layer = sample_target::LayerAfterKey(m_options, m_layer, first, !first);
    if (m_layer == before) {
        return;
    }
    // Drawn and titled before the log says so: tests read both after that line. A slow
    // renderer paints later, when its timer fires.
    if (m_options.drawDelayMs == 0) {
        m_drawnLayer = m_layer;
        InvalidateRect(m_window, nullptr, FALSE);
        UpdateWindow(m_window);
    } else {
        SetTimer(m_window, kDrawTimer, static_cast<UINT>(m_options.drawDelayMs), nullptr);
    }
    SetWindowTextA(m_window, sample_target::ShownTitle(m_options, m_layer).c_str());
    Log("layer " + std::to_string(m_layer + 1));
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    sample_target::Options options;
    sample_target::LogFile log;
    if (const int status = sample_target::StartUp(__argc, __argv, kUsage, nullptr, options, log);
        status >= 0) {
        return status;
    }
    SampleTarget target(options, log.get());
    if (!target.SetKeys(options.firstKey, options.nextKey)) {
        std::fprintf(stderr, "sample-target: %s or %s is no key description\n",
                     options.firstKey.c_str(), options.nextKey.c_str());
        return 2;
    }
    if (!target.Create(instance)) {
        std::fprintf(stderr, "sample-target: cannot create the window (error %lu)\n",
                     GetLastError());
        return 1;
    }
    MSG message;
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            return static_cast<int>(message.wParam);
        }
        if (got == -1) {
            return 1;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
