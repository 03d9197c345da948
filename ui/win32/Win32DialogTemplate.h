// The in-memory dialog template (DLGTEMPLATE and its DLGITEMTEMPLATEs) that DialogBoxIndirect
// takes, built from one of our templates in res/: the system lays the dialog out itself, in the
// dialog units of the template's font.
#pragma once

#include "ui/win32/Win32UiApi.h"

#include <vector>

#include "ui/DialogTemplate.h"

// The words of the template, DWORD-aligned where the format asks for it. The caption and the
// control texts go from the system code page to UTF-16 as the system converts them.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialog);

// The predefined window class a control kind is made of.
const char* ControlClassName(ControlKind kind);
