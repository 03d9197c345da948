#include "ui/fltk/FltkUi.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/ProcessInfo.h"
#include "ui/WinApp.h"
#include "ui/fltk/FltkControls.h"
#include "ui/fltk/FltkDialogPeer.h"
#include "ui/fltk/FltkMessageBox.h"

namespace {
// The executable's file name: the X class of our windows and the name in our own messages.
std::string& ProgramName() {
    static std::string name;
    return name;
}

std::function<void()>& DisplayLostHandler() {
    static std::function<void()> handler;
    return handler;
}

// Xlib calls this when the connection breaks and ends the process if it returns; FLTK's own
// handler would end it at once. Nothing here may speak to the server again.
int OnDisplayLost(Display*) {
    static bool entered = false;
    if (!entered) {
        entered = true;
        std::fprintf(stderr, "%s: the connection to the X display was lost\n",
                     ProgramName().c_str());
        if (DisplayLostHandler()) {
            DisplayLostHandler()();
        }
    }
    std::fflush(nullptr);
    // No exit handlers: FLTK's would talk to the dead connection.
    std::_Exit(1);
}
} // namespace

FltkUi::FltkUi() = default;
FltkUi::~FltkUi() = default;

bool FltkUi::Open(std::string& error) {
    if (fl_display != nullptr) {
        return true;
    }
    // FLTK's own opening ends the process when there is no display; ask Xlib first.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        const char* name = std::getenv("DISPLAY");
        error = std::string("cannot open the X display \"") + (name != nullptr ? name : "") +
                "\" (is DISPLAY set?)";
        return false;
    }
    fl_open_display(display);
    XSetIOErrorHandler(&OnDisplayLost);
    ProgramName() = FileTitleOf(ExecutablePath());
    Fl_Window::default_xclass(ProgramName().c_str());
    UseUiFonts();
    PlainLabel(); // registers the label type before any widget draws
    return true;
}

bool FltkUi::IsOwnWindow(WindowId window) const {
    if (fl_display == nullptr || window == kNoWindow) {
        return false;
    }
    for (Fl_Window* shown = Fl::first_window(); shown != nullptr; shown = Fl::next_window(shown)) {
        if (static_cast<WindowId>(fl_xid(shown)) == window) {
            return true;
        }
    }
    return false;
}

std::string FltkUi::GetModuleFileName() {
    return ExecutablePath();
}

std::string FltkUi::GetCurrentDirectory() {
    return CurrentDirectory();
}

std::string FltkUi::GetUserHomeDirectory() {
    return PasswdHomeDirectory();
}

std::unique_ptr<IDialogPeer> FltkUi::CreateDialogPeer(CDialog& owner,
                                                      const DialogTemplate& dialog) {
    if (fl_display == nullptr) {
        return nullptr;
    }
    return std::make_unique<FltkDialogPeer>(owner, dialog);
}

void FltkUi::MessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) {
    if (fl_display == nullptr) {
        // Not shown is no reason to lose it.
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    RunMessageBox(text, caption, icon);
}

void FltkUi::SetDisplayLostHandler(std::function<void()> handler) {
    DisplayLostHandler() = std::move(handler);
}
