/*
 * Maps key presses, clicks and caption gestures onto a dialog's handlers. Enter, Escape and button
 * clicks end in OnCommand. The caption events go through DispatchSysCommand instead, so the
 * dialog's OnSysCommand sees them before any default handling.
 */
#include "ui/DialogInput.h"

namespace dialog_input {

void PressEnter(CDialog& dialog) {
    for (const DialogControl& control : dialog.Template().controls) {
        if (control.kind == ControlKind::DefPushButton) {
            dialog.OnCommand(control.id);
            return;
        }
    }
    dialog.OnCommand(IDOK);
}

void PressEscape(CDialog& dialog) {
    dialog.OnCommand(IDCANCEL);
}

void ClickButton(CDialog& dialog, int controlId) {
    // Check marks change before OnCommand runs, so a handler that reads IsDlgButtonChecked sees
    // the new state. An id the template lacks still sends its command.
    const DialogControl* control = dialog.Template().Find(controlId);
    if (control != nullptr && control->kind == ControlKind::AutoRadio) {
        for (const int id : dialog.Template().RadioGroupOf(controlId)) {
            dialog.CheckDlgButton(id, id == controlId);
        }
    }
    if (control != nullptr && control->kind == ControlKind::AutoCheck) {
        dialog.CheckDlgButton(controlId, !dialog.IsDlgButtonChecked(controlId));
    }
    dialog.OnCommand(controlId);
}

bool AcceptsTyping(const DialogControl& edit, std::string_view typed) {
    if ((edit.style & ws::kEsNumber) == 0) {
        return true;
    }
    for (const char each : typed) {
        // Where char is signed, UTF-8 bytes above 0x7F would be negative and pass as control
        // characters; the cast makes them refused as non-digits.
        const auto c = static_cast<unsigned char>(each);
        const bool control = c < 0x20 || c == 0x7F;
        if (!control && (c < '0' || c > '9')) {
            return false;
        }
    }
    return true;
}

void DoubleClickCaption(CDialog& dialog, long pointParam) {
    dialog.DispatchSysCommand(SC_CAPTION_DOUBLECLICK, pointParam);
}

void RequestClose(CDialog& dialog, long pointParam) {
    dialog.DispatchSysCommand(SC_CLOSE, pointParam);
}

bool DefaultSysCommand(CDialog& dialog, unsigned command) {
    // The low four bits belong to the system.
    if ((command & 0xFFF0) != SC_CLOSE) {
        return false;
    }
    dialog.OnCommand(IDCANCEL);
    return true;
}

} // namespace dialog_input
