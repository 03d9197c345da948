/*
 * Serialises a DialogTemplate into the flat run of 16-bit words that the dialog manager parses by
 * position. BuildDialogTemplate writes a header and then one record per control through a
 * TemplateWriter, whose words it hands back at the end. The order of the writes is the format: a
 * value added, dropped or moved shifts everything after it. ClassAtom serves both the records and
 * ControlClassName, so the two agree on a control's class.
 */
#include "ui/win32/Win32DialogTemplate.h"

#include <string>

namespace {
// Atoms of the predefined control classes, as a template names them after 0xFFFF.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;
constexpr WORD kComboBoxAtom = 0x0085;

constexpr const char kDefaultFont[] = "MS Sans Serif";
constexpr WORD kDefaultFontPoints = 8;

// Group boxes, radio buttons and check boxes are all of the Button class in Windows; the style
// written with the control tells them apart, not the atom.
WORD ClassAtom(ControlKind kind) {
    switch (kind) {
    case ControlKind::Edit:
        return kEditAtom;
    case ControlKind::Label:
        return kStaticAtom;
    case ControlKind::DropDownList:
    case ControlKind::DropDown:
        return kComboBoxAtom;
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::GroupBox:
    case ControlKind::AutoRadio:
    case ControlKind::AutoCheck:
        break;
    }
    return kButtonAtom;
}

class TemplateWriter {
public:
    void Word(WORD value) { m_words.push_back(value); }
    void Dword(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    void Short(int value) { Word(static_cast<WORD>(static_cast<short>(value))); }
    // Zero-terminated UTF-16 text.
    void Text(const std::string& text) {
        // MultiByteToWideChar fails on a length of zero, so empty text is just the terminator.
        // Given an explicit length, it leaves the terminator out of the count: "OK" converts to 2
        // words, and the closing zero makes 3.
        if (!text.empty()) {
            const int count = MultiByteToWideChar(CP_ACP, 0, text.data(),
                                                  static_cast<int>(text.size()), nullptr, 0);
            if (count > 0) {
                const std::size_t at = m_words.size();
                m_words.resize(at + static_cast<std::size_t>(count));
                MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                    reinterpret_cast<LPWSTR>(m_words.data() + at), count);
            }
        }
        Word(0);
    }
    // Every DLGITEMTEMPLATE starts on a DWORD boundary.
    void AlignDword() {
        if (m_words.size() % 2 != 0) {
            Word(0);
        }
    }
    std::vector<WORD> Take() { return std::move(m_words); }

private:
    std::vector<WORD> m_words;
};
} // namespace

const char* ControlClassName(ControlKind kind) {
    switch (ClassAtom(kind)) {
    case kEditAtom:
        return "Edit";
    case kStaticAtom:
        return "Static";
    case kComboBoxAtom:
        return "ComboBox";
    default:
        return "Button";
    }
}

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialog) {
    TemplateWriter out;
    const DWORD style = dialog.style;
    out.Dword(style);
    out.Dword(dialog.exStyle);
    out.Word(static_cast<WORD>(dialog.controls.size()));
    out.Short(0); // placed by the program's OnInitDialog, or centred (DS_CENTERMOUSE)
    out.Short(0);
    out.Short(dialog.cx);
    out.Short(dialog.cy);
    out.Word(0); // no menu
    out.Word(0); // the standard dialog class
    out.Text(dialog.caption);
    // The system reads a point size and face name only under DS_SETFONT; written without it, they
    // would be taken for the first control.
    if ((style & DS_SETFONT) != 0) {
        out.Word(dialog.fontPoints > 0 ? static_cast<WORD>(dialog.fontPoints) : kDefaultFontPoints);
        out.Text(dialog.fontName.empty() ? std::string(kDefaultFont) : dialog.fontName);
    }
    for (const DialogControl& control : dialog.controls) {
        // The texts before it decide the padding: caption "Hi" with the default font gives 11 + 3
        // + 1 + 14 = 29 words, so one zero word precedes the first control.
        out.AlignDword();
        out.Dword(control.style);
        out.Dword(control.exStyle);
        out.Short(control.x);
        out.Short(control.y);
        out.Short(control.cx);
        out.Short(control.cy);
        out.Word(static_cast<WORD>(control.id)); // -1 is 0xFFFF, the id of every label
        out.Word(0xFFFF);
        out.Word(ClassAtom(control.kind));
        out.Text(control.text);
        out.Word(0); // no creation data
    }
    return out.Take();
}
