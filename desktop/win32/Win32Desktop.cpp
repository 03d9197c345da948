#include "desktop/win32/Win32Desktop.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "base/Keys.h"
#include "base/win32/Win32Text.h"
#include "desktop/win32/Win32KeyNames.h"
#include "desktop/win32/Win32Outline.h"
#include "desktop/win32/Win32Picker.h"
#include "desktop/win32/Win32WindowWatch.h"

#include <utility>

Win32Desktop::Win32Desktop(HINSTANCE instance) : m_instance(instance) {}

WindowId Win32Desktop::GetForegroundWindow() {
    return ToWindowId(::GetForegroundWindow());
}

std::string Win32Desktop::GetWindowText(WindowId window) {
    return WindowTitleUtf8Of(ToHwnd(window));
}

namespace {
// A virtual key that means nothing: Windows leaves 0xE8 unassigned.
constexpr WORD kMaskKey = 0xE8;

struct HeldModifier {
    WORD code;
    bool extended;
    // Alt and Win, pressed and released with no key between, open the window's menu or the
    // Start menu.
    bool opensMenu;
};

// The modifier keys down as the user holds them, each side apart.
std::vector<HeldModifier> HeldModifiers() {
    static constexpr HeldModifier kKeys[] = {
        {VK_LCONTROL, false, false}, {VK_RCONTROL, true, false}, {VK_LSHIFT, false, false},
        {VK_RSHIFT, false, false},   {VK_LMENU, false, true},    {VK_RMENU, true, true},
        {VK_LWIN, true, true},       {VK_RWIN, true, true}};
    std::vector<HeldModifier> held;
    for (const HeldModifier& key : kKeys) {
        if ((GetAsyncKeyState(key.code) & 0x8000) != 0) {
            held.push_back(key);
        }
    }
    return held;
}

// Whether the chord needs modifiers (Shift for G, AltGr for a German bracketright) held as
// the target reads them.
bool HoldsModifiers(const KeyChord& chord, const KeyboardLayout& layout) {
    const std::optional<VirtualKey> key = VirtualKeyOfKeysym(chord.keysym, layout);
    return chord.modifiers != 0 || (key && key->modifiers != 0);
}
} // namespace

// A chord without modifiers is queued as the original queues a key (lParam 0: no repeat count,
// no scan code); a post fails for a window that is gone or a queue that is full. A posted key
// cannot carry modifiers: the target reads them with GetKeyState, which follows the input the
// system has seen. So a chord with modifiers goes in as input (asInput), which reaches the
// foreground window only: it is sent only while the target is that window.
bool Win32Desktop::SendChord(HWND target, const KeyChord& chord, bool asInput, std::string& error) {
    const std::optional<VirtualKey> key =
        VirtualKeyOfKeysym(chord.keysym, KeyboardLayoutOf(target));
    if (!key) {
        error = "Windows has no key for " + chord.name;
        return false;
    }
    if (!IsWindow(target)) {
        error = kTargetGoneError; // the same words as a grab of a gone window
        return false;
    }
    const std::uint8_t modifiers = chord.modifiers | key->modifiers;
    if (!asInput && modifiers == 0) {
        if (PostMessageA(target, WM_KEYDOWN, key->code, 0) == 0) {
            error = LastErrorReason("PostMessage");
            return false;
        }
        return true;
    }
    const auto notInFront = [&error, &chord] {
        error = DescribeChord(chord) +
                " is typed as input, which Windows gives only to the window in front: the "
                "target window must stay in front during the run.";
        return false;
    };
    if (::GetForegroundWindow() != target) {
        return notInFront();
    }
    const struct {
        std::uint8_t bit;
        WORD code;
    } kModifierKeys[] = {
        {kModCtrl, VK_CONTROL}, {kModShift, VK_SHIFT}, {kModAlt, VK_MENU}, {kModSuper, VK_LWIN}};
    std::vector<INPUT> inputs;
    const auto add = [&inputs](WORD code, bool up, bool extended) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (extended ? KEYEVENTF_EXTENDEDKEY : 0);
        inputs.push_back(input);
    };
    // The modifiers the user holds are lifted around the chord and pressed again after it, so
    // that a held Shift does not turn ctrl+Home into ctrl+shift+Home. Where Alt or Win is among
    // them, a key that means nothing goes before the lift and after the press again, so that
    // neither the lift nor the user's own release later opens a menu.
    const std::vector<HeldModifier> held = HeldModifiers();
    const bool masked = std::any_of(held.begin(), held.end(),
                                    [](const HeldModifier& key) { return key.opensMenu; });
    const auto addMask = [&add, masked] {
        if (masked) {
            add(kMaskKey, false, false);
            add(kMaskKey, true, false);
        }
    };
    addMask();
    for (const HeldModifier& modifier : held) {
        add(modifier.code, true, modifier.extended);
    }
    for (const auto& modifier : kModifierKeys) {
        if ((modifiers & modifier.bit) != 0) {
            add(modifier.code, false, modifier.code == VK_LWIN);
        }
    }
    add(static_cast<WORD>(key->code), false, key->extended);
    add(static_cast<WORD>(key->code), true, key->extended);
    for (auto it = std::rbegin(kModifierKeys); it != std::rend(kModifierKeys); ++it) {
        if ((modifiers & it->bit) != 0) {
            add(it->code, true, it->code == VK_LWIN);
        }
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        add(it->code, false, it->extended);
    }
    addMask();
    const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    if (sent != inputs.size()) {
        error = LastErrorReason("SendInput");
        return false;
    }
    // Another window may have come in front since the check above and taken the chord: the
    // target's title would then stay the same and the run end as if it were done.
    if (::GetForegroundWindow() != target) {
        return notInFront();
    }
    return true;
}

bool Win32Desktop::PostKey(WindowId window, const KeyChord& chord, std::string& error) {
    return SendChord(ToHwnd(window), chord, false, error);
}

// A window reads posted messages before input, so a posted chord would overtake one sent as
// input before it: when any chord of the sequence goes in as input, all of them do.
bool Win32Desktop::PostKeys(WindowId window, const KeySequence& keys, std::size_t& failed,
                            std::string& error) {
    const KeyboardLayout layout = KeyboardLayoutOf(ToHwnd(window));
    const bool asInput = std::any_of(keys.begin(), keys.end(), [&layout](const KeyChord& chord) {
        return HoldsModifiers(chord, layout);
    });
    for (failed = 0; failed < keys.size(); ++failed) {
        if (!SendChord(ToHwnd(window), keys[failed], asInput, error)) {
            return false;
        }
    }
    return true;
}

// Before a run there is no target: the user's layout, which this thread has too.
bool Win32Desktop::CanSendKey(const KeyChord& chord, std::string& error) {
    if (VirtualKeyOfKeysym(chord.keysym, KeyboardLayoutOf(nullptr))) {
        return true;
    }
    error = "Windows has no key for " + chord.name;
    return false;
}

// Every window of this process is ours: the main window, the configuration dialog, and the
// message boxes the system makes for us.
bool Win32Desktop::IsOwnWindow(WindowId window) {
    DWORD process = 0;
    return GetWindowThreadProcessId(ToHwnd(window), &process) != 0 &&
           process == GetCurrentProcessId();
}

bool Win32Desktop::GrabWindowPixels(WindowId window, int x, int y, int w, int h,
                                    ScreenBitmap& frame, std::string& error) {
    return m_grabber.Grab(ToHwnd(window), x, y, w, h, frame, error);
}

std::unique_ptr<IWindowWatch> Win32Desktop::WatchWindow(WindowId window, const WatchArea& area,
                                                        WindowChanged changed) {
    return Win32WindowWatch::Start(ToHwnd(window), area, std::move(changed));
}

bool Win32Desktop::PickDrag(PickedDrag& drag, std::string& error) {
    return Win32Picker(m_instance).Pick(drag, error);
}

// The outer rectangle's corner is the origin GetWindowDC, and so every grab, counts from.
std::unique_ptr<IOutline> Win32Desktop::ShowOutline(WindowId window, int x, int y, int w, int h) {
    RECT outer{};
    if (!IsWindow(ToHwnd(window)) || !::GetWindowRect(ToHwnd(window), &outer)) {
        return nullptr;
    }
    auto outline = std::make_unique<Win32Outline>(m_instance);
    if (!outline->Place(static_cast<long>(outer.left) + x, static_cast<long>(outer.top) + y, w,
                        h)) {
        return nullptr;
    }
    return outline;
}

namespace {
struct ForeignSearch {
    Win32Desktop* desktop;
    std::vector<HWND> found;
    std::size_t most = 1;
};

// Shown, on screen, not click-through, and neither ours nor the taskbar or the desktop.
bool IsForeignCandidate(HWND window, Win32Desktop& desktop) {
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    const bool clickThrough =
        (exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT)) == (WS_EX_LAYERED | WS_EX_TRANSPARENT);
    RECT rect{};
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    const std::string className = name;
    return IsWindowVisible(window) && !IsIconic(window) && !clickThrough &&
           ::GetWindowRect(window, &rect) && rect.right > rect.left && rect.bottom > rect.top &&
           !desktop.IsOwnWindow(ToWindowId(window)) && className != "Shell_TrayWnd" &&
           className != "Progman" && className != "WorkerW";
}

// EnumWindows goes from the top of the Z order down.
BOOL CALLBACK CollectForeign(HWND window, LPARAM lParam) {
    auto& search = *reinterpret_cast<ForeignSearch*>(lParam);
    if (IsForeignCandidate(window, *search.desktop)) {
        search.found.push_back(window);
    }
    return search.found.size() < search.most ? TRUE : FALSE;
}
} // namespace

WindowId Win32Desktop::GetLastForeignWindow() {
    ForeignSearch search{this, {}, 1};
    EnumWindows(&CollectForeign, reinterpret_cast<LPARAM>(&search));
    return search.found.empty() ? kNoWindow : ToWindowId(search.found.front());
}

bool Win32Desktop::ListWindows(std::vector<ListedWindow>& windows, std::string& error) {
    (void)error;
    windows.clear();
    ForeignSearch search{this, {}, SIZE_MAX};
    EnumWindows(&CollectForeign, reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.found) {
        RECT outer{};
        // Owned popups and tool windows are parts of another window, not a run's target.
        if (GetWindow(window, GW_OWNER) != nullptr ||
            (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0 ||
            !::GetWindowRect(window, &outer)) {
            continue;
        }
        windows.push_back({ToWindowId(window),
                           Rect{static_cast<int>(outer.left), static_cast<int>(outer.top),
                                static_cast<int>(outer.right), static_cast<int>(outer.bottom)},
                           GetWindowText(ToWindowId(window))});
    }
    return true;
}

bool Win32Desktop::ActivateWindow(WindowId window, std::string& error) {
    const HWND target = ToHwnd(window);
    if (!IsWindow(target)) {
        error = kTargetGoneError;
        return false;
    }
    if (IsIconic(target)) {
        ShowWindow(target, SW_RESTORE);
    }
    if (!SetForegroundWindow(target) || ::GetForegroundWindow() != target) {
        error = "Windows did not bring the window to the front";
        return false;
    }
    return true;
}
