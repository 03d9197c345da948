#include "ui/win32/Win32Ui.h"

#include "base/win32/Win32Text.h"
#include "ui/win32/Win32DialogPeer.h"

std::string Win32Ui::GetModuleFileName() {
    return ModuleFileName();
}

std::string Win32Ui::GetCurrentDirectory() {
    return CurrentDirectory();
}

std::unique_ptr<IDialogPeer> Win32Ui::CreateDialogPeer(CDialog& owner,
                                                       const DialogTemplate& dialog) {
    return std::make_unique<Win32DialogPeer>(owner, dialog, m_instance);
}

// Owned by our active window, so that it stays above it; the modal loop inside MessageBoxA
// dispatches the timers of every window of the thread.
void Win32Ui::MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) {
    const UINT type = MB_OK | (icon == MessageBoxIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION);
    MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), type);
}
