// The UI face of the system: the process and our own windows. The program's windows talk only
// to this interface; ui/fltk, ui/win32 and ui/sim implement it. Other programs' windows are the
// desktop face's (desktop/Desktop.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/DialogPeer.h"
#include "ui/DialogTemplate.h"

class CDialog;

enum class MessageBoxIcon { Information, Error };

class IUi {
public:
    virtual ~IUi() = default;

    // The process.
    // Milliseconds on a clock that only goes forward, from any start.
    virtual std::int64_t MonotonicMs();
    virtual std::string GetModuleFileName() = 0;
    virtual std::string GetCurrentDirectory() = 0;
    // The user's home directory from the password database; empty when unknown.
    virtual std::string GetUserHomeDirectory() = 0;

    // Our own windows.
    virtual std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner,
                                                          const DialogTemplate& dialog) = 0;
    // A modal message box with one OK button; other windows' timers keep firing meanwhile.
    virtual void MessageBox(const std::string& text, const std::string& caption,
                            MessageBoxIcon icon) = 0;
};

// The UI in use. The executable's entry and the tests install one before anything else.
IUi& Ui();
void SetUi(IUi* ui);
