/*
 * Shows a modal message with a drawn sign, the text and an OK button, and returns only once the
 * user has dismissed it. RunMessageBox measures the text, derives the window size from it, builds
 * the widgets and then runs a nested modal loop. The button, the window's close callback and the
 * key handler all end it the same way: they set one shared flag, which the loop tests, and wake
 * the loop.
 */
#include "ui/fltk/FltkMessageBox.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "ui/fltk/FltkControls.h"
#include "ui/fltk/FltkModalLoop.h"
#include "ui/fltk/FltkWmHints.h"

namespace {
constexpr int kMargin = 11;
constexpr int kIconSize = 32;
constexpr int kIconGap = 12;
constexpr int kButtonW = 75;
constexpr int kButtonH = 23;
constexpr int kMinTextW = 120;

// The information or error sign, drawn rather than loaded.
class IconBox : public Fl_Widget {
public:
    IconBox(int x, int y, MessageBoxIcon icon)
        : Fl_Widget(x, y, kIconSize, kIconSize), m_icon(icon) {
        box(FL_NO_BOX);
    }

protected:
    void draw() override {
        const bool error = m_icon == MessageBoxIcon::Error;
        fl_color(error ? fl_rgb_color(0xD0, 0x20, 0x20) : fl_rgb_color(0x20, 0x50, 0xC8));
        fl_pie(x(), y(), w(), h(), 0, 360);
        fl_color(FL_BLACK);
        fl_arc(x(), y(), w(), h(), 0, 360);
        fl_color(FL_WHITE);
        const int cx = x() + w() / 2, cy = y() + h() / 2;
        // Both signs are drawn around the centre. In a 32-pixel box at 0 the centre is 16, so the
        // cross runs from 9 to 23 and stays inside the disc.
        if (error) {
            fl_line_style(FL_SOLID, 4);
            fl_line(cx - 7, cy - 7, cx + 7, cy + 7);
            fl_line(cx - 7, cy + 7, cx + 7, cy - 7);
            // The line style is drawing state shared by all widgets, so the thick pen must be
            // reset here or later lines would use it.
            fl_line_style(0);
        } else {
            fl_rectf(cx - 2, cy - 10, 5, 4); // dot
            fl_rectf(cx - 2, cy - 3, 5, 13); // stem
        }
    }

private:
    MessageBoxIcon m_icon;
};

class BoxWindow : public Fl_Double_Window {
public:
    BoxWindow(int w, int h, bool& closed) : Fl_Double_Window(w, h), m_closed(closed) {}

    // Keys are taken before the child widgets see them, so Space closes the box whatever holds the
    // focus. If another modal window is on top, they pass through.
    int handle(int event) override {
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) && Fl::modal() == this) {
            const int key = Fl::event_key();
            if (key == FL_Enter || key == FL_KP_Enter || key == FL_Escape || key == ' ') {
                m_closed = true;
                FltkModalLoop::Wake();
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }

private:
    bool& m_closed;
};

void Close(Fl_Widget*, void* closed) {
    *static_cast<bool*>(closed) = true;
    FltkModalLoop::Wake();
}
} // namespace

void RunMessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon) {
    // fl_measure uses the current font, so this must match the label font set below. A starting
    // width of 0 means no wrapping, and the last argument 0 leaves "@" as plain text.
    fl_font(kUiFont, kUiFontSize);
    int textW = 0, textH = 0;
    fl_measure(text.c_str(), textW, textH, 0);
    textW = std::max(textW, kMinTextW);

    const int textX = kMargin + kIconSize + kIconGap;
    const int contentH = std::max(kIconSize, textH);
    const int width = std::max(textX + textW + kMargin, kButtonW + 2 * kMargin);
    // For text of 100 by 14, textW becomes 120, textX 55, width 186 and height 88; the text then
    // starts at y 20, centred beside the icon.
    const int height = kMargin + contentH + kMargin + kButtonH + kMargin;

    // Declared before the window, which keeps a reference to it, so it is destroyed after the
    // window.
    bool closed = false;
    BoxWindow window(width, height, closed);
    window.begin();
    // Widgets created between begin() and end() belong to the window, which deletes them.
    new IconBox(kMargin, kMargin, icon);
    auto* message = new Fl_Box(textX, kMargin + (contentH - textH) / 2, textW, textH);
    message->box(FL_NO_BOX);
    message->labeltype(PlainLabel());
    message->labelfont(kUiFont);
    message->labelsize(kUiFontSize);
    message->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_LEFT);
    message->copy_label(text.c_str());
    auto* ok = new Fl_Button((width - kButtonW) / 2, height - kMargin - kButtonH, kButtonW,
                             kButtonH, "OK");
    ok->labelfont(kUiFont);
    ok->labelsize(kUiFontSize);
    ok->callback(&Close, &closed);
    window.end();
    window.resizable(nullptr);
    window.set_modal();
    window.copy_label(caption.c_str());
    window.callback(&Close, &closed); // close request or Escape

    // Centred on the screen that holds the pointer.
    int mouseX = 0, mouseY = 0;
    Fl::get_mouse(mouseX, mouseY);
    int sx = 0, sy = 0, sw = 0, sh = 0;
    Fl::screen_work_area(sx, sy, sw, sh, mouseX, mouseY);
    window.position(sx + (sw - width) / 2, sy + (sh - height) / 2);

    FltkModalLoop loop([&closed] { Close(nullptr, &closed); });
    window.show();
    // Our main window stays above others; the box must come above it.
    AddNetWmStates(window, {"_NET_WM_STATE_ABOVE"});
    ok->take_focus();
    loop.Run([&closed] { return closed; });
    window.hide();
}
