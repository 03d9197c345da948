// Our own windows on FLTK: dialogs built from templates, modal loops, timers, message boxes.
#pragma once

#include <memory>
#include <string>

#include "platform/Platform.h"

class FltkUi {
public:
    FltkUi();
    ~FltkUi();
    FltkUi(const FltkUi&) = delete;
    FltkUi& operator=(const FltkUi&) = delete;

    // Opens FLTK's display connection ($DISPLAY). False with a reason when there is none.
    bool Open(std::string& error);

    std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner, const DialogTemplate& dialog);
    void MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon);
};
