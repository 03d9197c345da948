// The Win32 faces' view of other windows: titles, posted keys and the grab, on windows the test
// makes and paints itself; and the process as the UI face names it.
#include "ui/win32/Win32Ui.h"

#include "desktop/win32/Win32Desktop.h"
#include "desktop/win32/Win32WindowWatch.h"

#include "base/Keys.h"
#include "desktop/win32/Win32KeyNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kClientW = 64;
constexpr int kClientH = 48;

// What the window proc saw of WM_KEYDOWN.
struct KeyDown {
    WPARAM key;
    LPARAM lParam;
    bool operator==(const KeyDown&) const = default;
};
std::vector<KeyDown> g_keys;
// When set, the window is painted all in this colour instead of the quadrants.
COLORREF g_solid = CLR_INVALID;
// Each key with Ctrl and Shift as GetKeyState told them when it came: "ctrl+0x24".
std::vector<std::string> g_chords;

// Four quadrants: red, green / blue, white. Pure colours survive every display depth.
void PaintQuadrants(HWND hwnd) {
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    COLORREF colours[4] = {kRed, kGreen, kBlue, kWhite};
    if (g_solid != CLR_INVALID) {
        std::fill(std::begin(colours), std::end(colours), g_solid);
    }
    for (int i = 0; i < 4; ++i) {
        const RECT r{(i % 2) * kClientW / 2, (i / 2) * kClientH / 2, (i % 2 + 1) * kClientW / 2,
                     (i / 2 + 1) * kClientH / 2};
        const HBRUSH brush = CreateSolidBrush(colours[i]);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    EndPaint(hwnd, &paint);
}

LRESULT CALLBACK TargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        PaintQuadrants(hwnd);
        return 0;
    case WM_KEYDOWN: {
        g_keys.push_back({wParam, lParam});
        char chord[32];
        std::snprintf(chord, sizeof chord, "%s%s0x%02X",
                      (GetKeyState(VK_CONTROL) & 0x8000) != 0 ? "ctrl+" : "",
                      (GetKeyState(VK_SHIFT) & 0x8000) != 0 ? "shift+" : "",
                      static_cast<unsigned>(wParam));
        g_chords.push_back(chord);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// A painted top-level window, destroyed at the end of the scope (unless the test does it).
class TargetWindow {
public:
    TargetWindow(DWORD style, int x, int y, const char* title = "target") {
        static const ATOM kClass = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &TargetProc;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "Win32PlatformTestTarget";
            wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
            return RegisterClassA(&wc);
        }();
        RECT outer{0, 0, kClientW, kClientH};
        AdjustWindowRectEx(&outer, style, FALSE, WS_EX_TOPMOST);
        m_hwnd =
            CreateWindowExA(WS_EX_TOPMOST, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(kClass)),
                            title, style, x, y, outer.right - outer.left, outer.bottom - outer.top,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
        UpdateWindow(m_hwnd);
        Pump();
    }
    ~TargetWindow() {
        if (IsWindow(m_hwnd)) {
            DestroyWindow(m_hwnd);
        }
    }
    TargetWindow(const TargetWindow&) = delete;
    TargetWindow& operator=(const TargetWindow&) = delete;

    HWND get() const { return m_hwnd; }
    WindowId id() const { return ToWindowId(m_hwnd); }

    // Delivers what is queued for this thread.
    static void Pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

private:
    HWND m_hwnd = nullptr;
};

// A pixel of the frame as 0xRRGGBB, whatever the display's format.
std::uint32_t Rgb(const ScreenBitmap& frame, int x, int y) {
    const std::uint8_t* row = frame.Row(y);
    auto channel = [](std::uint32_t value, std::uint32_t mask) -> std::uint32_t {
        return mask == 0 ? 0 : ((value & mask) * 255 + mask / 2) / mask;
    };
    switch (frame.bitsPerPixel) {
    case 32:
    case 24: {
        const std::uint8_t* p = row + x * frame.bitsPerPixel / 8;
        return (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    case 16: {
        std::uint16_t v = 0;
        std::memcpy(&v, row + x * 2, 2);
        return (channel(v, frame.redMask) << 16) | (channel(v, frame.greenMask) << 8) |
               channel(v, frame.blueMask);
    }
    case 8: {
        const RgbQuad c = frame.colours.at(row[x]);
        return (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
    }
    default:
        ADD_FAILURE() << "unexpected depth " << frame.bitsPerPixel;
        return 0;
    }
}

std::uint32_t Rgb(COLORREF colour) {
    return (std::uint32_t{GetRValue(colour)} << 16) | (std::uint32_t{GetGValue(colour)} << 8) |
           GetBValue(colour);
}

int DisplayBitsPerPixel() {
    const HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}

// Delivers this thread's messages, timers included, until `done` holds or `ms` have passed.
bool PumpUntil(const std::function<bool()>& done, DWORD ms = 5000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start >= ms) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        TargetWindow::Pump();
    }
    return true;
}

class Win32PlatformTest : public ::testing::Test {
protected:
    Win32Desktop platform{GetModuleHandleA(nullptr)};
    Win32Ui ui{GetModuleHandleA(nullptr)};
    ScreenBitmap frame;
    std::string error;
};

TEST_F(Win32PlatformTest, GrabsTheWindowsPixelsInTheDisplaysFormat) {
    const TargetWindow target(WS_POPUP, 40, 50); // no frame: the outer corner is the client's
    ASSERT_TRUE(platform.GrabWindowPixels(target.id(), 0, 0, kClientW, kClientH, frame, error))
        << error;
    EXPECT_EQ(frame.width, kClientW);
    EXPECT_EQ(frame.height, kClientH);
    EXPECT_EQ(frame.bitsPerPixel, DisplayBitsPerPixel());
    EXPECT_GE(frame.stride, (kClientW * frame.bitsPerPixel + 7) / 8);
    if (frame.bitsPerPixel == 16) { // as the system reports it: 5-6-5, or 5-5-5 under Wine
        const bool rgb565 = frame.redMask == 0xF800 && frame.greenMask == 0x07E0;
        const bool rgb555 = frame.redMask == 0x7C00 && frame.greenMask == 0x03E0;
        EXPECT_TRUE(rgb565 || rgb555) << std::hex << frame.redMask << " " << frame.greenMask;
        EXPECT_EQ(frame.blueMask, 0x001Fu);
    }
    if (frame.bitsPerPixel <= 8) {
        // The pixels are indices into it (the probes below read them so). Wine returns the
        // bitmap's own table here, whatever palette is realised, so which palette fills it on
        // Windows is not seen by this test.
        EXPECT_EQ(frame.colours.size(), std::size_t{1} << frame.bitsPerPixel);
    }
    const struct {
        int x, y;
        COLORREF colour;
    } probes[] = {{0, 0, kRed},
                  {kClientW / 2 - 1, kClientH / 2 - 1, kRed},
                  {kClientW / 2, 0, kGreen},
                  {0, kClientH / 2, kBlue},
                  {kClientW - 1, kClientH - 1, kWhite}};
    for (const auto& probe : probes) {
        EXPECT_EQ(Rgb(frame, probe.x, probe.y), Rgb(probe.colour))
            << "at " << probe.x << "," << probe.y;
    }

    // An offset rectangle starts there; the part beyond the window is black.
    ASSERT_TRUE(platform.GrabWindowPixels(target.id(), kClientW / 2, kClientH / 2, kClientW,
                                          kClientH, frame, error))
        << error;
    EXPECT_EQ(Rgb(frame, 0, 0), Rgb(kWhite));
    EXPECT_EQ(Rgb(frame, kClientW / 2 - 1, kClientH / 2 - 1), Rgb(kWhite));
    EXPECT_EQ(Rgb(frame, kClientW - 1, kClientH - 1), 0u);
}

TEST_F(Win32PlatformTest, TheOriginIsTheOuterCornerWithTheFrame) {
    const TargetWindow target(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 60, 70);
    RECT outer{};
    GetWindowRect(target.get(), &outer);
    POINT client{0, 0};
    ClientToScreen(target.get(), &client);
    const int dx = client.x - outer.left;
    const int dy = client.y - outer.top;
    ASSERT_GT(dy, 0);
    ASSERT_TRUE(platform.GrabWindowPixels(target.id(), 0, 0, outer.right - outer.left,
                                          outer.bottom - outer.top, frame, error))
        << error;
    EXPECT_EQ(Rgb(frame, dx, dy), Rgb(kRed));
    EXPECT_EQ(Rgb(frame, dx + kClientW - 1, dy + kClientH - 1), Rgb(kWhite));
    EXPECT_NE(Rgb(frame, dx, dy - 1), Rgb(kRed)); // the caption or frame above the client
}

// The colour of a pixel of the screen, as 0xRRGGBB.
std::uint32_t ScreenPixel(int x, int y) {
    const HDC screen = GetDC(nullptr);
    const COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return Rgb(colour);
}

// Black, white and black just outside the rectangle, counted from the outer corner as grabs
// are; the rectangle's own pixels stay in view; nothing is left once the outline goes.
TEST_F(Win32PlatformTest, OutlineLiesAroundTheRectangleUntilItGoes) {
    const TargetWindow target(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, 60, 70);
    RECT outer{};
    GetWindowRect(target.get(), &outer);
    POINT client{0, 0};
    ClientToScreen(target.get(), &client);
    // Inside the red quadrant of the client area.
    const int x = client.x - outer.left + 4;
    const int y = client.y - outer.top + 4;
    auto outline = platform.ShowOutline(target.id(), x, y, 12, 10);
    ASSERT_NE(outline, nullptr);
    TargetWindow::Pump();
    const HWND window = FindWindowA("LayercopierOutline", nullptr);
    ASSERT_NE(window, nullptr);
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, outer.left + x - 3);
    EXPECT_EQ(placed.top, outer.top + y - 3);
    EXPECT_EQ(placed.right, outer.left + x + 12 + 3);
    EXPECT_EQ(placed.bottom, outer.top + y + 10 + 3);
    const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    EXPECT_EQ(exStyle & (WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST),
              WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST);

    const int left = outer.left + x;
    const int middle = outer.top + y + 5;
    EXPECT_EQ(ScreenPixel(left - 3, middle), 0u);
    EXPECT_EQ(ScreenPixel(left - 2, middle), Rgb(kWhite));
    EXPECT_EQ(ScreenPixel(left - 1, middle), 0u);
    EXPECT_EQ(ScreenPixel(left, middle), Rgb(kRed));
    EXPECT_EQ(ScreenPixel(left + 6, middle), Rgb(kRed));

    outline.reset();
    EXPECT_EQ(FindWindowA("LayercopierOutline", nullptr), nullptr);
}

TEST_F(Win32PlatformTest, NoOutlineForAGoneWindow) {
    WindowId gone = kNoWindow;
    {
        const TargetWindow target(WS_POPUP, 40, 50);
        gone = target.id();
    }
    EXPECT_EQ(platform.ShowOutline(gone, 0, 0, 10, 10), nullptr);
}

// The rectangle's size is checked once, before any backend is asked (GrabWindowRegion).
TEST_F(Win32PlatformTest, RefusesGoneWindowsInTheWordsOfEveryBackend) {
    TargetWindow target(WS_POPUP, 10, 10);
    const WindowId gone = target.id();
    DestroyWindow(target.get());
    EXPECT_EQ(platform.GetWindowText(gone), "");
    for (const WindowId window : {gone, kNoWindow}) {
        error.clear();
        EXPECT_FALSE(platform.GrabWindowPixels(window, 0, 0, 8, 8, frame, error));
        EXPECT_EQ(error, kTargetGoneError);
        EXPECT_TRUE(frame.Empty());
    }
}

// A watch reports a new title and new pixels in its area from the message loop; a flush right
// after a change takes it in at once, and it is then not reported again.
TEST_F(Win32PlatformTest, AWatchReportsTitlesAndPixelsAndAFlushTakesThemAtOnce) {
    TargetWindow target(WS_POPUP, 40, 40);
    int changes = 0;
    auto watch = platform.WatchWindow(target.id(), {0, 0, kClientW, kClientH}, [&] { ++changes; });
    ASSERT_NE(watch, nullptr);
    COLORREF colour = kBlue;
    const auto repaint = [&] {
        g_solid = colour;
        colour = colour == kBlue ? kGreen : kBlue;
        InvalidateRect(target.get(), nullptr, TRUE);
        UpdateWindow(target.get());
    };
    int titles = 0;
    const auto retitle = [&] {
        SetWindowTextA(target.get(), ("title " + std::to_string(++titles)).c_str());
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {{"title", retitle}, {"pixels", repaint}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        watch->Flush();
        changes = 0;
        c.change();
        EXPECT_TRUE(PumpUntil([&] { return changes > 0; })) << "no change reported";

        watch->Flush();
        changes = 0;
        c.change();
        EXPECT_TRUE(watch->Flush());
        PumpUntil([] { return false; }, 3 * Win32WindowWatch::kIdleTickMs);
        EXPECT_EQ(changes, 0) << "reported again after a flush took it";
    }
    g_solid = CLR_INVALID;
}

// Titles come whole and in UTF-8, whatever the code page holds (Wine's is 1252: \xE9 is é).
TEST_F(Win32PlatformTest, ReadsWholeTitlesInUtf8) {
    TargetWindow target(WS_POPUP, 10, 10);
    const struct {
        std::string set; // through SetWindowTextA, in the code page
        std::string read;
    } cases[] = {
        {"", ""},
        {"Layer 1 of 3", "Layer 1 of 3"},
        {std::string(300, 'a'), std::string(300, 'a')},
        {std::string(70000, 'b') + "\xE9nd", std::string(70000, 'b') + "\xC3\xA9nd"},
        {"\xDC"
         "bersicht",
         "\xC3\x9C"
         "bersicht"},
    };
    for (const auto& c : cases) {
        SetWindowTextA(target.get(), c.set.c_str());
        EXPECT_EQ(platform.GetWindowText(target.id()), c.read) << c.set.size();
    }
    // A Unicode window's characters beyond the code page, which GetWindowTextA gives as '?'.
    WNDCLASSW unicodeClass{};
    unicodeClass.lpfnWndProc = DefWindowProcW;
    unicodeClass.hInstance = GetModuleHandleW(nullptr);
    unicodeClass.lpszClassName = L"UnicodeTitleTarget";
    ASSERT_NE(RegisterClassW(&unicodeClass), 0);
    struct WindowDestroyer {
        void operator()(HWND window) const { DestroyWindow(window); }
    };
    const std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer> unicode(
        CreateWindowExW(0, L"UnicodeTitleTarget", L"\u03a9 \u20ac", WS_POPUP, 0, 0, 10, 10, nullptr,
                        nullptr, unicodeClass.hInstance, nullptr));
    ASSERT_NE(unicode, nullptr);
    EXPECT_EQ(platform.GetWindowText(ToWindowId(unicode.get())), "\xCE\xA9 \xE2\x82\xAC");
}

KeyChord Chord(const char* description) {
    KeySequence keys;
    std::string error;
    EXPECT_TRUE(ParseKeys(description, keys, error)) << error;
    return keys.empty() ? KeyChord{} : keys.front();
}

TEST_F(Win32PlatformTest, PostedKeysArriveAsKeyDownWithLParamZero) {
    const TargetWindow target(WS_POPUP, 10, 10);
    g_keys.clear();
    std::string error;
    EXPECT_TRUE(platform.PostKey(target.id(), Chord("Home"), error)) << error;
    EXPECT_TRUE(platform.PostKey(target.id(), Chord("Page_Down"), error)) << error;
    EXPECT_TRUE(platform.PostKey(target.id(), Chord("KP_Next"), error)) << error;
    EXPECT_TRUE(platform.PostKey(target.id(), Chord("F5"), error)) << error;
    EXPECT_TRUE(platform.PostKey(target.id(), Chord("bracketright"), error)) << error;
    EXPECT_TRUE(g_keys.empty()); // queued, not sent
    TargetWindow::Pump();
    EXPECT_EQ(g_keys, (std::vector<KeyDown>{
                          {VK_HOME, 0}, {VK_NEXT, 0}, {VK_NEXT, 0}, {VK_F5, 0}, {VK_OEM_6, 0}}));
}

// Every keysym people page with has its virtual key (never 0), characters as the layout types
// them (the test's, US); the others are refused when read, and a chord of one fails instead of
// posting nothing.
TEST_F(Win32PlatformTest, KeysymsHaveTheirVirtualKeysAndOthersAreRefused) {
    const struct {
        const char* keys;
        UINT code;
        bool shift;
    } cases[] = {
        {"Home", VK_HOME, false},
        {"Next", VK_NEXT, false},
        {"Prior", VK_PRIOR, false},
        {"Left", VK_LEFT, false},
        {"KP_Home", VK_HOME, false},
        {"KP_Add", VK_ADD, false},
        {"KP_7", VK_NUMPAD7, false},
        {"F1", VK_F1, false},
        {"F24", VK_F24, false},
        {"a", 'A', false},
        {"G", 'G', true},
        {"0", '0', false},
        {"space", VK_SPACE, false},
        {"Return", VK_RETURN, false},
        {"Tab", VK_TAB, false},
        {"Escape", VK_ESCAPE, false},
        {"BackSpace", VK_BACK, false},
        {"Delete", VK_DELETE, false},
        {"comma", VK_OEM_COMMA, false},
        {"colon", VK_OEM_1, true},
        {"plus", VK_OEM_PLUS, true},
        {"slash", VK_OEM_2, false},
        {"question", VK_OEM_2, true},
        {"exclam", '1', true},
        {"grave", VK_OEM_3, false},
        {"backslash", VK_OEM_5, false},
        {"apostrophe", VK_OEM_7, false},
    };
    for (const auto& c : cases) {
        const std::optional<VirtualKey> key =
            VirtualKeyOfKeysym(Chord(c.keys).keysym, KeyboardLayoutOf(nullptr));
        ASSERT_TRUE(key) << c.keys;
        EXPECT_EQ(key->code, c.code) << c.keys;
        EXPECT_EQ(key->modifiers, c.shift ? kModShift : 0) << c.keys;
        std::string error;
        EXPECT_TRUE(platform.CanSendKey(Chord(c.keys), error)) << c.keys;
    }
    const TargetWindow target(WS_POPUP, 10, 10);
    for (const char* keys : {"XF86Forward", "eacute", "U20AC", "Hangul", "KP_F1"}) {
        std::string error;
        EXPECT_FALSE(platform.CanSendKey(Chord(keys), error)) << keys;
        EXPECT_EQ(error, std::string("Windows has no key for ") + keys);
        error.clear();
        EXPECT_FALSE(platform.PostKey(target.id(), Chord(keys), error)) << keys;
        EXPECT_EQ(error, std::string("Windows has no key for ") + keys);
    }
}

// A posted key cannot carry modifiers: a chord goes in as input, which only the window in
// front receives. Behind another window it fails, and says that the target must stay in front.
TEST_F(Win32PlatformTest, ChordsGoToTheWindowInFrontOnly) {
    const TargetWindow target(WS_POPUP, 10, 10);
    const TargetWindow other(WS_POPUP, 100, 10);
    SetForegroundWindow(other.get());
    TargetWindow::Pump();
    ASSERT_EQ(::GetForegroundWindow(), other.get());
    g_keys.clear();
    std::string error;
    for (const char* keys : {"ctrl+Home", "G", "shift+space"}) {
        EXPECT_FALSE(platform.PostKey(target.id(), Chord(keys), error)) << keys;
        EXPECT_NE(error.find("the target window must stay in front"), std::string::npos) << error;
    }
    KeySequence sequence;
    ASSERT_TRUE(ParseKeys("g shift+g", sequence, error));
    std::size_t failed = 99;
    EXPECT_FALSE(platform.PostKeys(target.id(), sequence, failed, error));
    EXPECT_EQ(failed, 0u) << "the plain g goes in as input too";
    TargetWindow::Pump();
    EXPECT_TRUE(g_keys.empty());

    SetForegroundWindow(target.get());
    TargetWindow::Pump();
    ASSERT_EQ(::GetForegroundWindow(), target.get());
    g_chords.clear();
    // A sequence with a chord among its keys goes in as input whole: a posted Next would be
    // read before the input sent ahead of it.
    KeySequence keys;
    ASSERT_TRUE(ParseKeys("ctrl+Home G Next", keys, error));
    failed = 99;
    EXPECT_TRUE(platform.PostKeys(target.id(), keys, failed, error)) << error;
    for (int i = 0; i < 100 && g_chords.size() < 5; ++i) {
        Sleep(10);
        TargetWindow::Pump();
    }
    EXPECT_EQ(g_chords, (std::vector<std::string>{"ctrl+0x11", "ctrl+0x24", "shift+0x10",
                                                  "shift+0x47", "0x22"}));
}

// The same words as a grab of a gone window, on every backend.
TEST_F(Win32PlatformTest, AKeyForAGoneWindowFailsInTheWordsOfEveryBackend) {
    WindowId gone = 0;
    {
        const TargetWindow target(WS_POPUP, 10, 10);
        gone = target.id();
    }
    std::string error;
    EXPECT_FALSE(platform.PostKey(gone, Chord("Page_Down"), error));
    EXPECT_EQ(error, kTargetGoneError);
}

// The windows of this process are ours, whoever made them; the desktop belongs to the system.
TEST_F(Win32PlatformTest, OwnWindowsAreThoseOfThisProcess) {
    const TargetWindow target(WS_POPUP, 10, 10);
    EXPECT_TRUE(platform.IsOwnWindow(target.id()));
    EXPECT_FALSE(platform.IsOwnWindow(ToWindowId(GetDesktopWindow())));
    EXPECT_FALSE(platform.IsOwnWindow(kNoWindow));
}

TEST_F(Win32PlatformTest, NamesTheExecutableAndTheCurrentDirectory) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    EXPECT_EQ(ui.GetModuleFileName(), path);
    EXPECT_NE(ui.GetModuleFileName().find("win32_Win32Platform_test.exe"), std::string::npos);

    char current[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, current);
    EXPECT_EQ(ui.GetCurrentDirectory(), current);
    EXPECT_EQ(ui.GetUserHomeDirectory(), "");
}

} // namespace
