// The in-memory template as the system reads it: the dialog manager builds real windows from it,
// and each must be what res/ describes.
#include "ui/win32/Win32DialogTemplate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ThisBuildsTemplates.h"
#include "res/DialogTemplates.h"

namespace {

INT_PTR CALLBACK PassiveDialogProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// A modeless dialog made from the words, destroyed at the end of the scope. It stays hidden:
// showing and hiding a window costs Wine a second each without a window manager.
class BuiltDialog {
public:
    explicit BuiltDialog(const DialogTemplate& dialog)
        : m_words(BuildDialogTemplate(Hidden(dialog))) {
        m_hwnd = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                            reinterpret_cast<LPCDLGTEMPLATEA>(m_words.data()),
                                            nullptr, &PassiveDialogProc, 0);
    }
    ~BuiltDialog() {
        if (m_hwnd != nullptr) {
            DestroyWindow(m_hwnd);
        }
    }
    BuiltDialog(const BuiltDialog&) = delete;
    BuiltDialog& operator=(const BuiltDialog&) = delete;
    HWND get() const { return m_hwnd; }

private:
    static DialogTemplate Hidden(DialogTemplate dialog) {
        dialog.style &= ~WS_VISIBLE;
        return dialog;
    }

    std::vector<WORD> m_words;
    HWND m_hwnd = nullptr;
};

std::string TextOf(HWND hwnd) {
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    text.resize(
        static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string ClassOf(HWND hwnd) {
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

// Dialog units to client pixels with the dialog's own font, each value on its own, as the dialog
// manager converts them: {x, y, width, height}.
RECT Mapped(HWND dialog, int x, int y, int cx, int cy) {
    RECT r{x, y, cx, cy};
    MapDialogRect(dialog, &r);
    return r;
}

RECT ClientRectOfChild(HWND dialog, HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void ExpectBuiltAsTemplate(const DialogTemplate& dialog) {
    SCOPED_TRACE("template " + std::to_string(dialog.id) + " \"" + dialog.caption.substr(0, 40) +
                 "\"");
    BuiltDialog built(dialog);
    ASSERT_NE(built.get(), nullptr) << GetLastError();
    const HWND hwnd = built.get();

    EXPECT_EQ(TextOf(hwnd), dialog.caption);
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    // Every bit of the template's style is on the window (the system may add clipping).
    const DWORD wanted = dialog.style & ~WS_VISIBLE;
    EXPECT_EQ(style & wanted, wanted) << std::hex << style;
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
    EXPECT_EQ(exStyle & dialog.exStyle, dialog.exStyle) << std::hex << exStyle;

    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT size = Mapped(hwnd, 0, 0, dialog.cx, dialog.cy);
    EXPECT_EQ(client.right, size.right);
    EXPECT_EQ(client.bottom, size.bottom);

    // The font the template names: the dialog's font is created with that face.
    LOGFONTA font{};
    const auto hfont = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    ASSERT_NE(hfont, nullptr);
    ASSERT_NE(GetObjectA(hfont, sizeof font, &font), 0);
    EXPECT_STREQ(font.lfFaceName, dialog.fontName.c_str());

    // Children in creation order, which is template order.
    HWND child = GetWindow(hwnd, GW_CHILD);
    for (const DialogControl& control : dialog.controls) {
        SCOPED_TRACE("control " + std::to_string(control.id) + " \"" + control.text + "\"");
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(ClassOf(child), ControlClassName(control.kind));
        EXPECT_EQ(static_cast<short>(GetDlgCtrlID(child)), control.id);
        EXPECT_EQ(TextOf(child), control.text);
        // The dialog manager adds WS_EX_NOPARENTNOTIFY to every control, and turns the border
        // of an edit into a sunken edge.
        DWORD style = control.style;
        DWORD exStyle = control.exStyle | WS_EX_NOPARENTNOTIFY;
        if (control.kind == ControlKind::Edit && (style & WS_BORDER) != 0) {
            style &= ~WS_BORDER;
            exStyle |= WS_EX_CLIENTEDGE;
        }
        DWORD actualStyle = static_cast<DWORD>(GetWindowLongA(child, GWL_STYLE));
        // A combo box may hand its scroll bar on to its list, where it shows.
        const bool comboBox =
            control.kind == ControlKind::DropDownList || control.kind == ControlKind::DropDown;
        if (comboBox) {
            style &= ~WS_VSCROLL;
            actualStyle &= ~WS_VSCROLL;
        }
        EXPECT_EQ(actualStyle, style);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(child, GWL_EXSTYLE)), exStyle);
        const RECT expected = Mapped(hwnd, control.x, control.y, control.cx, control.cy);
        const RECT actual = ClientRectOfChild(hwnd, child);
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        EXPECT_EQ(actual.right - actual.left, expected.right);
        // A combo box's height is its list's; the system sizes the closed field itself.
        if (comboBox) {
            EXPECT_LE(actual.bottom - actual.top,
                      Mapped(hwnd, 0, 0, 0, kDropDownFieldHeight + 2).bottom);
        } else {
            EXPECT_EQ(actual.bottom - actual.top, expected.bottom);
        }
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr) << "more windows than the template has controls";
}

TEST(Win32DialogTemplate, TheProgramsDialogsAreBuiltAsTheirTemplatesSay) {
    ExpectBuiltAsTemplate(CaptureDialogTemplate());
    ExpectBuiltAsTemplate(ThisBuildsConfigTemplate());
}

// Captions of every parity and length move the controls that follow to other word boundaries.
TEST(Win32DialogTemplate, CaptionsOfAnyLengthKeepTheControlsIntact) {
    for (const std::size_t length : {0, 1, 2, 3, 255, 256, 4000}) {
        DialogTemplate dialog = ThisBuildsConfigTemplate();
        dialog.caption.assign(length, 'c');
        if (length > 2) {
            dialog.caption[length / 2] = '\xE9'; // a code-page character, not ASCII
        }
        ExpectBuiltAsTemplate(dialog);
    }
}

// The radio buttons form one group because the label before them starts it (WS_GROUP) and the
// label after them starts the next: the system's automatic radio clears the other ones.
TEST(Win32DialogTemplate, TheImageTypeRadiosClearEachOther) {
    BuiltDialog built(ThisBuildsConfigTemplate());
    ASSERT_NE(built.get(), nullptr);
    const int ids[] = {1008, 1009, 1011}; // BMP, JPG, PNG
    for (const int clicked : {1008, 1011, 1009, 1011}) {
        SCOPED_TRACE(clicked);
        const HWND button = GetDlgItem(built.get(), clicked);
        ASSERT_NE(button, nullptr);
        SendMessageA(button, BM_CLICK, 0, 0);
        for (const int id : ids) {
            EXPECT_EQ(SendMessageA(GetDlgItem(built.get(), id), BM_GETCHECK, 0, 0),
                      id == clicked ? BST_CHECKED : BST_UNCHECKED)
                << id;
        }
    }
}

// ES_NUMBER reaches the edit: the system refuses a typed letter there, not in the pause edit.
TEST(Win32DialogTemplate, DigitEditsRefuseLettersAndThePauseEditTakesThem) {
    BuiltDialog built(ThisBuildsConfigTemplate());
    ASSERT_NE(built.get(), nullptr);
    const HWND x = GetDlgItem(built.get(), 1002);
    const HWND pause = GetDlgItem(built.get(), 1007);
    for (const HWND edit : {x, pause}) {
        SetWindowTextA(edit, "");
        SendMessageA(edit, WM_CHAR, '4', 0);
        SendMessageA(edit, WM_CHAR, 'm', 0);
    }
    EXPECT_EQ(TextOf(x), "4");
    EXPECT_EQ(TextOf(pause), "4m");
}

} // namespace
