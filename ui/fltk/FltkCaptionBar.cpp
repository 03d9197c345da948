/*
 * Draws a caption with a gradient, title and close box, and turns mouse events on it into calls to
 * its host. A press on the close box starts a button gesture that lasts until release, tracked by
 * m_closePressed and m_closeArmed. Other left presses go to the host as caption presses or
 * double-clicks. The host is held by reference and must outlive the widget.
 */
#include "ui/fltk/FltkCaptionBar.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include "ui/fltk/FltkControls.h"

namespace {
// The classic active caption: a dark blue running into a light one, white bold text.
const Fl_Color kCaptionLeft = fl_rgb_color(0x0A, 0x24, 0x6A);
const Fl_Color kCaptionRight = fl_rgb_color(0xA6, 0xCA, 0xF0);
constexpr int kTextIndent = 4;
} // namespace

FltkCaptionBar::FltkCaptionBar(int x, int y, int w, FltkCaptionHost& host)
    : Fl_Widget(x, y, w, kHeight), m_host(host) {
    // No box is needed, as draw paints the whole area itself.
    box(FL_NO_BOX);
}

int FltkCaptionBar::CloseBoxX() const {
    // With x 0 and width 200 the box starts at 182 and ends 2 pixels before the right edge.
    return x() + w() - kCloseBoxW - 2;
}

int FltkCaptionBar::CloseBoxY() const {
    // With a height of 21 the box starts (21 - 14) / 2 = 3 pixels down.
    return y() + (h() - kCloseBoxH) / 2;
}

bool FltkCaptionBar::InCloseBox() const {
    return Fl::event_inside(CloseBoxX(), CloseBoxY(), kCloseBoxW, kCloseBoxH) != 0;
}

int FltkCaptionBar::handle(int event) {
    switch (event) {
    case FL_PUSH:
        if (Fl::event_button() != FL_LEFT_MOUSE) {
            return 1;
        }
        if (InCloseBox()) {
            m_closePressed = m_closeArmed = true;
            redraw();
            return 1;
        }
        if (Fl::event_clicks() > 0) {
            // A third click starts over as a single click.
            Fl::event_clicks(0);
            m_host.CaptionDoubleClicked(Fl::event_x_root(), Fl::event_y_root());
        } else {
            m_host.CaptionPressed(Fl::event_x_root(), Fl::event_y_root());
        }
        return 1;
    case FL_DRAG:
        if (m_closePressed) {
            // Redraws only when the pointer crosses the edge of the box, not on every movement.
            if (InCloseBox() != m_closeArmed) {
                m_closeArmed = !m_closeArmed;
                redraw();
            }
        } else {
            m_host.CaptionDragged(Fl::event_x_root(), Fl::event_y_root());
        }
        return 1;
    case FL_RELEASE:
        if (m_closePressed) {
            // Leaving the box before release cancels the click; coming back arms it again.
            const bool click = m_closeArmed && InCloseBox();
            // The state is reset before the host is told, so it is already clean for whatever
            // CloseBoxClicked sets off.
            m_closePressed = m_closeArmed = false;
            redraw();
            if (click) {
                m_host.CloseBoxClicked(Fl::event_x_root(), Fl::event_y_root());
            }
        } else {
            m_host.CaptionReleased();
        }
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

void FltkCaptionBar::draw() {
    // Gradient, one column at a time.
    uchar r1, g1, b1, r2, g2, b2;
    Fl::get_color(kCaptionLeft, r1, g1, b1);
    Fl::get_color(kCaptionRight, r2, g2, b2);
    // Dividing by width minus one gives the last column exactly the right-hand colour; the lower
    // limit of 1 avoids a division by zero.
    const int span = w() > 1 ? w() - 1 : 1;
    for (int i = 0; i < w(); ++i) {
        // At width 101, column 50 has red 10 + 156 * 50 / 100 = 88.
        fl_color(static_cast<uchar>(r1 + (r2 - r1) * i / span),
                 static_cast<uchar>(g1 + (g2 - g1) * i / span),
                 static_cast<uchar>(b1 + (b2 - b1) * i / span));
        fl_yxline(x() + i, y(), y() + h() - 1);
    }

    // Title, clipped before the close box.
    const int textRight = CloseBoxX() - 2;
    fl_push_clip(x(), y(), textRight - x(), h());
    fl_font(kUiBoldFont, kUiFontSize);
    fl_color(FL_WHITE);
    // The final 0 turns off FLTK's "@" symbols, so a title containing "@" shows as written.
    fl_draw(m_host.CaptionText().c_str(), x() + kTextIndent, y(), textRight - x() - kTextIndent,
            h(), FL_ALIGN_LEFT | FL_ALIGN_INSIDE, nullptr, 0);
    fl_pop_clip();

    // Close box: a small raised button with an x.
    const int bx = CloseBoxX(), by = CloseBoxY();
    const bool down = m_closePressed && m_closeArmed;
    fl_draw_box(down ? FL_THIN_DOWN_BOX : FL_THIN_UP_BOX, bx, by, kCloseBoxW, kCloseBoxH,
                FL_BACKGROUND_COLOR);
    // A pressed box moves its x one pixel right and down.
    const int off = down ? 1 : 0;
    const int cx = bx + kCloseBoxW / 2 + off, cy = by + kCloseBoxH / 2 + off;
    fl_color(FL_BLACK);
    fl_line_style(FL_SOLID, 2);
    fl_line(cx - 3, cy - 3, cx + 3, cy + 3);
    fl_line(cx - 3, cy + 3, cx + 3, cy - 3);
    // The line style is global drawing state; left at 2, it would affect whatever is drawn next.
    fl_line_style(0);
}
