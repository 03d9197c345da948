// Our dialogs on the Win32 backend: what the program sees while it initialises a window, the
// messages the dialog procedure turns into the program's events, and timers that keep firing
// inside nested modal loops (a dialog, a message box).
#include "ui/win32/Win32Ui.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ModalWatchdog.h"
#include "ThisBuildsTemplates.h"
#include "base/win32/Win32Handles.h"
#include "res/DialogTemplates.h"
#include "ui/Dialog.h"

namespace {

constexpr int kEnterSink = 1009;   // the main window's hidden default button
constexpr int kStart = 1000;       // "Start!"
constexpr int kBmpRadio = 1008;    // the configuration dialog's "BMP"
constexpr int kNextKeyList = 1015; // and its "Next key"

HWND Hwnd(const CWnd& window) {
    return ToHwnd(window.GetSafeHwnd());
}

// A dialog whose events run the test's code and are recorded.
class ScriptedDialog : public CDialog {
public:
    explicit ScriptedDialog(const DialogTemplate& dialog) : CDialog(dialog) {}

    std::function<void(ScriptedDialog&)> onInit;
    std::function<void(ScriptedDialog&, unsigned)> onTimer;
    std::function<void(ScriptedDialog&, unsigned)> onSysCommand;
    // System commands that get the default handling; the rest are swallowed, as the main window
    // swallows its size, minimize and maximize commands.
    std::vector<unsigned> defaultSysCommands;

    std::vector<int> commands;
    std::vector<unsigned> sysCommands;
    std::vector<long> sysParams;

    bool OnInitDialog() override {
        if (onInit) {
            onInit(*this);
        }
        return true;
    }
    void OnCommand(int controlId) override {
        commands.push_back(controlId);
        CDialog::OnCommand(controlId);
    }
    void OnTimer(unsigned id) override {
        if (onTimer) {
            onTimer(*this, id);
        }
    }
    void OnSysCommand(unsigned command, long param) override {
        sysCommands.push_back(command);
        sysParams.push_back(param);
        if (onSysCommand) {
            onSysCommand(*this, command);
        }
        for (const unsigned each : defaultSysCommands) {
            if (each == command) {
                CDialog::OnSysCommand(command, param); // Default()
            }
        }
    }
};

class Win32DialogPeerTest : public ::testing::Test {
protected:
    void SetUp() override { SetUi(&m_ui); }
    void TearDown() override { SetUi(nullptr); }

private:
    Win32Ui m_ui{GetModuleHandleA(nullptr)};
};

TEST_F(Win32DialogPeerTest, TheWindowExistsHiddenWithItsControlsWhenTheProgramInitialisesIt) {
    ScriptedDialog dialog(ThisBuildsConfigTemplate());
    HWND seen = nullptr;
    dialog.onInit = [&](ScriptedDialog& self) {
        seen = Hwnd(self);
        ASSERT_TRUE(IsWindow(seen));
        EXPECT_FALSE(IsWindowVisible(seen)); // style changes here come before the first show
        EXPECT_NE(GetWindowLongA(seen, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "DS_SYSMODAL";

        const std::string longText(5000, 't');
        self.SetWindowText(longText);
        EXPECT_EQ(self.GetWindowText(), longText);
        // The caption is UTF-8 (it shows targets' titles); items keep the code page.
        self.SetWindowText("\xC3\x9C"
                           "bersicht");
        EXPECT_EQ(self.GetWindowText(), "\xC3\x9C"
                                        "bersicht");
        wchar_t caption[32] = {};
        GetWindowTextW(seen, caption, 32);
        EXPECT_EQ(std::wstring(caption), L"\u00dcbersicht");
        self.SetDlgItemText(1006, longText + "\xE9");
        EXPECT_EQ(self.GetDlgItemText(1006), longText + "\xE9");
        EXPECT_EQ(self.GetDlgItemText(4242), ""); // no such control

        self.CheckDlgButton(kBmpRadio, true);
        EXPECT_TRUE(self.IsDlgButtonChecked(kBmpRadio));
        self.CheckDlgButton(kBmpRadio, false);
        EXPECT_FALSE(self.IsDlgButtonChecked(kBmpRadio));

        // A drop-down: items kept in the order added, one chosen or none, or any text typed.
        EXPECT_EQ(self.GetListSelection(kNextKeyList), -1);
        self.SetDlgItemText(kNextKeyList, "ctrl+Home");
        EXPECT_EQ(self.GetDlgItemText(kNextKeyList), "ctrl+Home");
        for (const char* item : {"Home", "Page Down", "A"}) {
            self.AddListItem(kNextKeyList, item);
        }
        self.SetListSelection(kNextKeyList, 1);
        EXPECT_EQ(self.GetListSelection(kNextKeyList), 1);
        EXPECT_EQ(self.GetDlgItemText(kNextKeyList), "Page Down");
        self.SetListSelection(kNextKeyList, 3);
        EXPECT_EQ(self.GetListSelection(kNextKeyList), -1);

        // As the main window asks: popup and child; a top-level window takes no child bit.
        self.ModifyStyle(0, WS_POPUP | WS_CHILD);
        EXPECT_EQ(GetWindowLongA(seen, GWL_STYLE) & (WS_POPUP | WS_CHILD), WS_POPUP);
        self.ModifyStyleEx(WS_EX_APPWINDOW, WS_EX_TOOLWINDOW);
        EXPECT_EQ(GetWindowLongA(seen, GWL_EXSTYLE) & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW),
                  WS_EX_TOOLWINDOW);

        self.MoveWindow({30, 40, 330, 61}, true);
        EXPECT_EQ(self.GetWindowRect(), (Rect{30, 40, 330, 61}));
        RECT client{};
        GetClientRect(seen, &client);
        EXPECT_EQ(self.GetClientRect(), (Rect{0, 0, client.right, client.bottom}));

        self.EndDialog(IDOK); // before it is ever shown
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(dialog.GetSafeHwnd(), kNoWindow);
}

// Collapsed, the main window is its caption and frame as Win32 draws them around the client
// area; expanded, as tall as the dialog manager made it from the template.
TEST_F(Win32DialogPeerTest, CollapseHeightsAreTheSystemsCaptionAndTheTemplatesClientArea) {
    ScriptedDialog dialog(CaptureDialogTemplate());
    dialog.onInit = [](ScriptedDialog& self) {
        RECT window{};
        RECT client{};
        ASSERT_TRUE(GetWindowRect(Hwnd(self), &window));
        ASSERT_TRUE(GetClientRect(Hwnd(self), &client));
        ASSERT_GT(client.bottom, 0);
        const CollapseHeights heights = self.GetCollapseHeights();
        EXPECT_EQ(heights.collapsed, (window.bottom - window.top) - client.bottom);
        EXPECT_EQ(heights.expanded, window.bottom - window.top);
        self.EndDialog(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(Win32DialogPeerTest, SystemCommandsReachTheProgramWholeAndDefaultCompletesThem) {
    ScriptedDialog dialog(CaptureDialogTemplate());
    dialog.defaultSysCommands = {SC_CLOSE};
    std::vector<bool> iconic;
    dialog.onInit = [](ScriptedDialog& self) {
        const HWND hwnd = Hwnd(self);
        PostMessageA(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); // swallowed: stays as it is
        // A double-click on the caption of a window with a maximize box.
        PostMessageA(hwnd, WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(12, 7));
        PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, MAKELPARAM(3, 4));
    };
    dialog.onSysCommand = [&](ScriptedDialog& self, unsigned) {
        iconic.push_back(IsIconic(Hwnd(self)) != FALSE);
    };

    {
        const ModalWatchdog watchdog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(dialog.sysCommands,
              (std::vector<unsigned>{SC_MINIMIZE, SC_CAPTION_DOUBLECLICK, SC_CLOSE}));
    ASSERT_EQ(dialog.sysParams.size(), 3u);
    EXPECT_EQ(dialog.sysParams[1], MAKELPARAM(12, 7));
    EXPECT_EQ(dialog.sysParams[2], MAKELPARAM(3, 4));
    EXPECT_EQ(iconic, (std::vector<bool>{false, false, false}));
    // The default handling of the close command comes back as IDCANCEL, as Escape does.
    EXPECT_EQ(dialog.commands, (std::vector<int>{IDCANCEL}));
}

// DS_CENTERMOUSE: centred on the pointer, and kept on the screen near its edge.
TEST_F(Win32DialogPeerTest, TheConfigurationDialogOpensCentredOnThePointer) {
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    const struct {
        POINT pointer;
        bool centred;
    } cases[] = {{{400, 300}, true}, {{work.left + 2, work.top + 2}, false}};
    for (const auto& each : cases) {
        ASSERT_TRUE(SetCursorPos(each.pointer.x, each.pointer.y));
        ScriptedDialog dialog(ThisBuildsConfigTemplate());
        Rect rect;
        dialog.onInit = [&](ScriptedDialog& self) {
            rect = self.GetWindowRect();
            self.EndDialog(IDOK);
        };
        dialog.DoModal();
        if (each.centred) {
            EXPECT_NEAR((rect.left + rect.right) / 2, each.pointer.x, 1);
            EXPECT_NEAR((rect.top + rect.bottom) / 2, each.pointer.y, 1);
        } else {
            EXPECT_EQ(rect.left, work.left);
            EXPECT_EQ(rect.top, work.top);
        }
    }
}

// Enter clicks the hidden default button, not IDOK; Escape is IDCANCEL.
TEST_F(Win32DialogPeerTest, EnterGoesToTheHiddenDefaultButtonAndEscapeCancels) {
    ScriptedDialog dialog(CaptureDialogTemplate());
    dialog.onInit = [](ScriptedDialog& self) {
        const HWND hwnd = Hwnd(self);
        PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0);
        PostMessageA(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    };
    {
        const ModalWatchdog watchdog;
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(dialog.commands, (std::vector<int>{kEnterSink, IDCANCEL}));
}

// The main window's timer keeps firing while a dialog it opened runs its own loop, and while a
// message box does; the inner dialog's timer fires too. Each inner loop is ended from the outer
// timer, so nothing but the timers moves it on.
TEST_F(Win32DialogPeerTest, TimersFireInsideNestedModalLoops) {
    ScriptedDialog main(CaptureDialogTemplate());
    ScriptedDialog inner(ThisBuildsConfigTemplate());
    int mainTicks = 0;
    int innerTicks = 0;
    int mainTicksInDialog = 0;
    int mainTicksInBox = 0;
    enum class Inside { Main, Dialog, Box } inside = Inside::Main;
    const char boxCaption[] = "timer test box";

    inner.onInit = [](ScriptedDialog& self) { self.SetTimer(7, 15); };
    inner.onTimer = [&](ScriptedDialog&, unsigned id) {
        EXPECT_EQ(id, 7u);
        ++innerTicks;
    };
    main.onInit = [](ScriptedDialog& self) { self.SetTimer(1, 15); };
    main.onTimer = [&](ScriptedDialog& self, unsigned id) {
        EXPECT_EQ(id, 1u);
        ++mainTicks;
        if (inside == Inside::Dialog) {
            if (++mainTicksInDialog == 3) {
                inner.EndDialog(IDOK);
            }
            return;
        }
        if (inside == Inside::Box) {
            if (++mainTicksInBox == 3) {
                const HWND box = FindWindowA(nullptr, boxCaption);
                EXPECT_NE(box, nullptr);
                EXPECT_EQ(GetWindow(box, GW_OWNER), Hwnd(self)); // owned by our active window
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            return;
        }
        if (mainTicks == 1) {
            inside = Inside::Dialog;
            EXPECT_EQ(inner.DoModal(), IDOK);
            inside = Inside::Box;
            Ui().MessageBox("text", boxCaption, MessageBoxIcon::Information);
            inside = Inside::Main;
            self.KillTimer(1);
            self.EndDialog(IDOK);
        }
    };
    {
        const ModalWatchdog watchdog;
        EXPECT_EQ(main.DoModal(), IDOK);
    }
    EXPECT_EQ(mainTicksInDialog, 3);
    EXPECT_EQ(mainTicksInBox, 3);
    EXPECT_GE(innerTicks, 1);
}

} // namespace
