// The Windows UI face: real Win32 dialogs built from the templates, and the system's message
// boxes.
#pragma once

#include "ui/win32/Win32UiApi.h"

#include "ui/Ui.h"

class Win32Ui : public IUi {
public:
    // instance: the module whose resources the dialogs are made in.
    explicit Win32Ui(HINSTANCE instance) : m_instance(instance) {}

    std::string GetModuleFileName() override;
    std::string GetCurrentDirectory() override;
    // Windows keeps the default output base at "C:\buffer": no home directory is needed.
    std::string GetUserHomeDirectory() override { return {}; }

    std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner,
                                                  const DialogTemplate& dialog) override;
    void MessageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override;

private:
    HINSTANCE m_instance;
};
