// What our dialogs do with the user's keys and clicks. Each rule is written once here, and the
// backends whose system does not apply it itself (FLTK, the sim) turn their events into these
// calls; on Windows the dialog manager applies the same rules natively.
#pragma once

#include <string_view>

#include "ui/Dialog.h"

namespace dialog_input {

// Enter, whatever control holds the focus: the command of the default push button, else IDOK.
void PressEnter(CDialog& dialog);
// Escape: IDCANCEL.
void PressEscape(CDialog& dialog);
// A click on a button. An automatic radio button is checked, and the others of its group
// cleared, and an automatic check box turned over, before its command goes out.
void ClickButton(CDialog& dialog, int controlId);
// Whether an edit takes what a key press types: an ES_NUMBER edit refuses anything printable
// that is not a digit. Control characters (Backspace, Delete) are no typing and always pass.
bool AcceptsTyping(const DialogControl& edit, std::string_view typed);
// A double-click on the caption: SC_CAPTION_DOUBLECLICK with the pointer position.
void DoubleClickCaption(CDialog& dialog, long pointParam);
// The close box, or the window manager asking the window to close: SC_CLOSE.
void RequestClose(CDialog& dialog, long pointParam);
// The default handling of a system command, as far as it is no backend's business: SC_CLOSE
// closes the dialog the way Escape does. False for every other command.
bool DefaultSysCommand(CDialog& dialog, unsigned command);

} // namespace dialog_input
