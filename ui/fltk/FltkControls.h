// The controls of a dialog template as FLTK widgets: push buttons, edits, automatic radio
// buttons, drop-down lists, labels and group boxes, all drawn in one small font with their text as
// it is.
#pragma once

#include <FL/Enumerations.H>

#include <string>

#include "ui/DialogTemplate.h"

class Fl_Widget;

// The look of all our windows: "MS Sans Serif 8" in pixels. Two font slots of our own, named
// by UseUiFonts().
constexpr Fl_Font kUiFont = FL_FREE_FONT;
constexpr Fl_Font kUiBoldFont = FL_FREE_FONT + 1;
constexpr Fl_Fontsize kUiFontSize = 11;

// Fills our font slots before any window draws: Arial, which fontconfig maps to a font of the
// same widths (Liberation Sans, Nimbus Sans) or else to the default sans. Templates are laid
// out for those narrow widths; the default sans is wider.
void UseUiFonts();

// Where the widgets report what the user did to them.
class FltkControlHost {
public:
    virtual ~FltkControlHost() = default;
    // A button was clicked.
    virtual void ControlClicked(const DialogControl& control) = 0;
};

// A label type that draws text unchanged: no "@" symbols, no "&" shortcuts, since captions
// and button texts carry file names. Registered on first use.
Fl_Labeltype PlainLabel();

// Makes the widget for a control at the given pixel rectangle inside the current group. The
// control must outlive the widget.
Fl_Widget* CreateControlWidget(const DialogControl& control, int x, int y, int w, int h,
                               FltkControlHost& host);

void SetControlText(const DialogControl& control, Fl_Widget& widget, const std::string& text);
std::string GetControlText(const DialogControl& control, const Fl_Widget& widget);
// Check state of a radio button; other kinds keep none.
void SetControlCheck(const DialogControl& control, Fl_Widget& widget, bool checked);
bool GetControlCheck(const DialogControl& control, const Fl_Widget& widget);
// The items and the chosen one of a drop-down list; other kinds have none (-1).
void AddControlListItem(const DialogControl& control, Fl_Widget& widget, const std::string& text);
void SetControlSelection(const DialogControl& control, Fl_Widget& widget, int index);
int GetControlSelection(const DialogControl& control, const Fl_Widget& widget);
