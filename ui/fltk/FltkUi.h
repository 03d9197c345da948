// The UI face on FLTK (X11, or XWayland): dialogs built from templates, modal loops, timers,
// message boxes, and the process as POSIX describes it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/Types.h"
#include "ui/Ui.h"

class FltkUi : public IUi {
public:
    FltkUi();
    ~FltkUi() override;
    FltkUi(const FltkUi&) = delete;
    FltkUi& operator=(const FltkUi&) = delete;

    // Opens FLTK's display connection ($DISPLAY). False with a reason when there is none.
    // FLTK keeps one connection for the process: a second call reuses it.
    bool Open(std::string& error);

    // Whether the X window is one that FLTK shows for us: a dialog or a message box.
    bool IsOwnWindow(WindowId window) const;

    std::string GetModuleFileName() override;
    std::string GetCurrentDirectory() override;
    std::string GetUserHomeDirectory() override;
    std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner,
                                                  const DialogTemplate& dialog) override;
    void MessageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override;

    // What to do when the X server goes away (the connection breaks): the handler runs once,
    // must not touch any window, and the process then ends with status 1. Without this the
    // process would end inside Xlib with nothing saved.
    static void SetDisplayLostHandler(std::function<void()> handler);
};
