/*
 * Creates the FLTK widget for a template control and reads or changes its text, check mark and
 * chosen item. CreateControlWidget picks the widget class from the control's kind, and the other
 * functions cast back by that same kind, so a widget must be passed together with the control it
 * was made from. Buttons, radio buttons and check boxes report clicks to the host through a
 * ControlLink, while an edit asks dialog_input about each key itself. These widgets refer to the
 * control, and the clickable ones to the host too, without owning them, so both must outlive the
 * widgets.
 */
#include "ui/fltk/FltkControls.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Input_Choice.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <string_view>

#include "ui/DialogInput.h"

namespace {
void DrawPlainLabel(const Fl_Label* label, int x, int y, int w, int h, Fl_Align align) {
    fl_font(label->font, label->size);
    fl_color(label->color);
    // The last argument switches off "@" symbols, so label text is drawn literally.
    fl_draw(label->value, x, y, w, h, align, label->image, 0);
}

void MeasurePlainLabel(const Fl_Label* label, int& w, int& h) {
    fl_font(label->font, label->size);
    // Measures with symbols off as well, so that the size agrees with what DrawPlainLabel paints.
    fl_measure(label->value, w, h, 0);
}

void Styled(Fl_Widget& widget) {
    widget.labeltype(PlainLabel());
    widget.labelfont(kUiFont);
    widget.labelsize(kUiFontSize);
}

void ReportClick(Fl_Widget*, void* data);

// Widgets know their control and their host; the callback reaches both through this.
struct ControlLink {
    const DialogControl& control;
    FltkControlHost& host;
};

class PushButton : public Fl_Button {
public:
    PushButton(const DialogControl& control, int x, int y, int w, int h, FltkControlHost& host)
        : Fl_Button(x, y, w, h), m_link{control, host} {
        // With this flag cleared, FLTK shows an "&" in the label as it is and does not take the
        // next letter as a shortcut.
        clear_flag(SHORTCUT_LABEL);
        Styled(*this);
        box((control.exStyle & ws::kExStaticEdge) != 0 ? FL_THIN_UP_BOX : FL_UP_BOX);
        down_box((control.exStyle & ws::kExStaticEdge) != 0 ? FL_THIN_DOWN_BOX : FL_DOWN_BOX);
        // FLTK keeps only the pointer. The link is a member of the widget, so its address stays
        // valid for as long as the widget can call back.
        callback(&ReportClick, &m_link);
    }

private:
    ControlLink m_link;
};

// The type is not set to FL_RADIO_BUTTON, with which FLTK would clear the other radio buttons of
// the same parent. Groups follow the template instead, through dialog_input::ClickButton.
class RadioButton : public Fl_Round_Button {
public:
    RadioButton(const DialogControl& control, int x, int y, int w, int h, FltkControlHost& host)
        : Fl_Round_Button(x, y, w, h), m_link{control, host} {
        clear_flag(SHORTCUT_LABEL);
        Styled(*this);
        callback(&ReportClick, &m_link);
    }

private:
    ControlLink m_link;
};

// Turned over by the click rule (dialog_input::ClickButton), not by FLTK: as a plain button it
// keeps its value when released.
class CheckBox : public Fl_Check_Button {
public:
    CheckBox(const DialogControl& control, int x, int y, int w, int h, FltkControlHost& host)
        : Fl_Check_Button(x, y, w, h), m_link{control, host} {
        clear_flag(SHORTCUT_LABEL);
        Styled(*this);
        // A toggle button would be flipped by FLTK and then flipped back by ClickButton, so a
        // click would seem to do nothing.
        type(FL_NORMAL_BUTTON);
        callback(&ReportClick, &m_link);
    }

private:
    ControlLink m_link;
};

// An edit. What a key press types is let in by the edit rule (an ES_NUMBER edit takes digits
// only); text set by the program (a stored "-5") shows as it is.
class Edit : public Fl_Input {
public:
    Edit(const DialogControl& control, int x, int y, int w, int h)
        : Fl_Input(x, y, w, h), m_control(control) {
        textfont(kUiFont);
        textsize(kUiFontSize);
        box((control.style & 0x00800000) != 0 ? FL_DOWN_BOX : FL_FLAT_BOX); // WS_BORDER
    }

    int handle(int event) override {
        // Only key presses are tested; pasted text arrives as FL_PASTE and goes straight to
        // Fl_Input. Returning 1 marks a refused key as used, so FLTK does not offer it to other
        // widgets.
        if (event == FL_KEYBOARD && !TypingAccepted()) {
            fl_beep();
            return 1;
        }
        return Fl_Input::handle(event);
    }

private:
    // Keys with Ctrl, Alt or Meta (Ctrl+V...) are commands, not typing.
    bool TypingAccepted() const {
        if ((Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) != 0) {
            return true;
        }
        // In an ES_NUMBER edit "5" passes and "a" is refused. A key that carries no text, such as
        // an arrow, has length 0 and passes, so the caret can still move.
        return dialog_input::AcceptsTyping(
            m_control,
            std::string_view(Fl::event_text(), static_cast<std::size_t>(Fl::event_length())));
    }

    const DialogControl& m_control;
};

// A drop-down list: the chosen item in a field, the list below it when clicked.
class DropDownList : public Fl_Choice {
public:
    // No callback is installed here, so choosing an item does not go through ReportClick as a
    // button click does.
    DropDownList(int x, int y, int w, int h) : Fl_Choice(x, y, w, h) {
        clear_flag(SHORTCUT_LABEL);
        textfont(kUiFont);
        textsize(kUiFontSize);
        down_box(FL_BORDER_BOX);
    }
};

// A drop-down: a field to type in, and a list whose items, when chosen, fill the field.
class DropDown : public Fl_Input_Choice {
public:
    DropDown(int x, int y, int w, int h) : Fl_Input_Choice(x, y, w, h) {
        // Fl_Input_Choice is a group of two widgets, an input and a menu button, and each has its
        // own text font and size to set.
        Styled(*input());
        input()->textfont(kUiFont);
        input()->textsize(kUiFontSize);
        menubutton()->textfont(kUiFont);
        menubutton()->textsize(kUiFontSize);
    }
};

class Label : public Fl_Box {
public:
    Label(const DialogControl& control, int x, int y, int w, int h) : Fl_Box(x, y, w, h) {
        Styled(*this);
        box(FL_NO_BOX);
        // The low two bits are compared as one value: 1 is centred, while 0, 2 and 3 are
        // left-aligned.
        const bool centered = (control.style & 0x3) == ws::kSsCenter;
        align(FL_ALIGN_INSIDE | FL_ALIGN_TOP | (centered ? FL_ALIGN_CENTER : FL_ALIGN_LEFT));
    }
    // Mouse events fall through to what lies below.
    int handle(int) override { return 0; }
};

// A frame with its title set into the top line, as the system draws a group box.
class GroupBox : public Fl_Widget {
public:
    GroupBox(int x, int y, int w, int h) : Fl_Widget(x, y, w, h) {
        Styled(*this);
        box(FL_NO_BOX);
    }
    int handle(int) override { return 0; }

protected:
    void draw() override {
        // The font must be set first, because fl_height, fl_measure and fl_descent all refer to
        // the current font.
        fl_font(labelfont(), labelsize());
        // The frame's top line runs through the middle of the title, and the frame is shortened by
        // the same amount so that its bottom stays put. With y 10, height 60 and a font height of
        // 14, the line is at 17 and the frame is 53 high, ending at 70.
        const int lineY = y() + fl_height() / 2;
        fl_draw_box(FL_ENGRAVED_FRAME, x(), lineY, w(), h() - (lineY - y()), FL_BACKGROUND_COLOR);
        const char* text = label();
        // Without a title the frame stays unbroken.
        if (text == nullptr || *text == '\0') {
            return;
        }
        // A starting width of 0 tells fl_measure not to wrap the text.
        int textW = 0, textH = 0;
        fl_measure(text, textW, textH, 0);
        constexpr int kIndent = 6;
        constexpr int kGap = 2;
        // The patch behind the title takes the parent's colour, so that it looks like a gap in the
        // frame.
        const Fl_Color background = parent() != nullptr ? parent()->color() : FL_BACKGROUND_COLOR;
        fl_color(background);
        // For a title 40 pixels wide the patch runs from x + 4 to x + 48, 2 pixels beyond the text
        // on either side.
        fl_rectf(x() + kIndent - kGap, y(), textW + 2 * kGap, fl_height());
        // active_r also looks at the parents, so the title greys out when an enclosing group is
        // disabled.
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        // This form of fl_draw takes the baseline, hence the descent is subtracted from the bottom
        // of the text line.
        fl_draw(text, x() + kIndent, y() + fl_height() - fl_descent());
    }
};

void ReportClick(Fl_Widget*, void* data) {
    // The data must point to a ControlLink, so this callback fits only widgets that pass their own
    // m_link.
    auto* link = static_cast<ControlLink*>(data);
    link->host.ControlClicked(link->control);
}
} // namespace

// FLTK keeps the name pointers without copying them, so the names have to be strings that last, as
// these literals do.
void UseUiFonts() {
    // The first character is the style FLTK asks fontconfig for: plain, 'B'old.
    Fl::set_font(kUiFont, " Arial");
    Fl::set_font(kUiBoldFont, "BArial");
}

Fl_Labeltype PlainLabel() {
    // The label type is registered once, on the first call. It takes the slot FL_FREE_LABELTYPE,
    // so other code that registers a type in that slot would replace the drawing of every plain
    // label.
    static const Fl_Labeltype kType = [] {
        const auto type = static_cast<Fl_Labeltype>(FL_FREE_LABELTYPE);
        Fl::set_labeltype(type, &DrawPlainLabel, &MeasurePlainLabel);
        return type;
    }();
    return kType;
}

// FLTK adds a new widget to the current Fl_Group, if there is one, and that group then deletes it;
// with no current group the caller has to place or delete it. The result is null for a kind
// outside the listed ones.
Fl_Widget* CreateControlWidget(const DialogControl& control, int x, int y, int w, int h,
                               FltkControlHost& host) {
    Fl_Widget* widget = nullptr;
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
        widget = new PushButton(control, x, y, w, h, host);
        break;
    case ControlKind::AutoRadio:
        widget = new RadioButton(control, x, y, w, h, host);
        break;
    case ControlKind::AutoCheck:
        widget = new CheckBox(control, x, y, w, h, host);
        break;
    case ControlKind::Edit:
        widget = new Edit(control, x, y, w, h);
        break;
    case ControlKind::Label:
        widget = new Label(control, x, y, w, h);
        break;
    case ControlKind::DropDownList:
        widget = new DropDownList(x, y, w, h);
        break;
    case ControlKind::DropDown:
        widget = new DropDown(x, y, w, h);
        break;
    case ControlKind::GroupBox:
        widget = new GroupBox(x, y, w, h);
        break;
    }
    if (widget == nullptr) {
        return nullptr;
    }
    // Without WS_TABSTOP a control is skipped by Tab and draws no focus box.
    widget->visible_focus((control.style & ws::kTabStop) != 0);
    // A hidden widget is still created and given its text, so it can be shown later without
    // further setup.
    if ((control.style & ws::kVisible) == 0) {
        widget->hide();
    }
    SetControlText(control, *widget, control.text);
    return widget;
}

void SetControlText(const DialogControl& control, Fl_Widget& widget, const std::string& text) {
    if (control.kind == ControlKind::DropDownList) {
        return; // shows its chosen item only
    }
    if (control.kind == ControlKind::DropDown) {
        static_cast<Fl_Input_Choice&>(widget).value(text.c_str());
        return;
    }
    if (control.kind == ControlKind::Edit) {
        // Passing the length keeps zero bytes inside the text, where c_str() would end at the
        // first one.
        static_cast<Fl_Input&>(widget).value(text.data(), static_cast<int>(text.size()));
    } else {
        // copy_label makes FLTK keep its own copy; label() would store a pointer into a string
        // that may be gone by the next draw.
        widget.copy_label(text.c_str());
        // A label drawn over its parent's background leaves the old text behind otherwise.
        if (widget.parent() != nullptr && widget.box() == FL_NO_BOX) {
            widget.parent()->damage(FL_DAMAGE_ALL, widget.x(), widget.y(), widget.w(), widget.h());
        }
        widget.redraw();
    }
}

std::string GetControlText(const DialogControl& control, const Fl_Widget& widget) {
    if (control.kind == ControlKind::DropDownList) {
        // mvalue is null while nothing is chosen, which gives an empty text.
        const Fl_Menu_Item* chosen = static_cast<const Fl_Choice&>(widget).mvalue();
        return chosen != nullptr && chosen->label() != nullptr ? chosen->label() : "";
    }
    if (control.kind == ControlKind::Edit) {
        const auto& input = static_cast<const Fl_Input&>(widget);
        return std::string(input.value(), static_cast<std::size_t>(input.size()));
    }
    if (control.kind == ControlKind::DropDown) {
        // The const_cast is there only to reach input(), which is not a const method; nothing is
        // changed through it.
        const Fl_Input& input =
            *const_cast<Fl_Input_Choice&>(static_cast<const Fl_Input_Choice&>(widget)).input();
        return std::string(input.value(), static_cast<std::size_t>(input.size()));
    }
    return widget.label() != nullptr ? widget.label() : "";
}

namespace {
// Guards the casts to Fl_Button below, which would be invalid for edits, labels and lists.
bool HasCheck(const DialogControl& control) {
    return control.kind == ControlKind::AutoRadio || control.kind == ControlKind::AutoCheck;
}
} // namespace

void SetControlCheck(const DialogControl& control, Fl_Widget& widget, bool checked) {
    if (HasCheck(control)) {
        // Setting the value runs no callback, so a check made by the program is not reported as a
        // click.
        static_cast<Fl_Button&>(widget).value(checked ? 1 : 0);
    }
}

bool GetControlCheck(const DialogControl& control, const Fl_Widget& widget) {
    return HasCheck(control) && static_cast<const Fl_Button&>(widget).value() != 0;
}

void AddControlListItem(const DialogControl& control, Fl_Widget& widget, const std::string& text) {
    if (control.kind != ControlKind::DropDownList && control.kind != ControlKind::DropDown) {
        return;
    }
    // The menu reads "/" as a submenu and "\\" as an escape: both are escaped to show as they are.
    std::string label;
    for (const char c : text) {
        // "1/2" is passed on as "1\/2" and stays one item, instead of an item "2" in a submenu
        // "1".
        if (c == '/' || c == '\\') {
            label += '\\';
        }
        label += c;
    }
    if (control.kind == ControlKind::DropDown) {
        static_cast<Fl_Input_Choice&>(widget).menubutton()->add(label.c_str(), 0, nullptr, nullptr,
                                                                0);
    } else {
        static_cast<Fl_Choice&>(widget).add(label.c_str(), 0, nullptr, nullptr, 0);
    }
}

void SetControlSelection(const DialogControl& control, Fl_Widget& widget, int index) {
    if (control.kind == ControlKind::DropDown) {
        auto& box = static_cast<Fl_Input_Choice&>(widget);
        // size() includes the end mark: three items give 4, so 0 to 2 are accepted. Any other
        // index, -1 included, leaves the field's text alone.
        if (index >= 0 && index < box.menubutton()->size() - 1) {
            box.value(index);
        }
        return;
    }
    if (control.kind != ControlKind::DropDownList) {
        return;
    }
    auto& choice = static_cast<Fl_Choice&>(widget);
    if (index >= 0 && index < choice.size() - 1) { // size() counts the menu's end mark
        choice.value(index);
    } else {
        // Every other index, -1 included, clears the choice, and GetControlSelection then returns
        // -1.
        choice.value(static_cast<const Fl_Menu_Item*>(nullptr));
    }
    choice.redraw();
}

int GetControlSelection(const DialogControl& control, const Fl_Widget& widget) {
    if (control.kind == ControlKind::DropDown) {
        // The item the field holds, as CB_GETCURSEL tells it; -1 for typed text.
        auto& box = const_cast<Fl_Input_Choice&>(static_cast<const Fl_Input_Choice&>(widget));
        const std::string text = GetControlText(control, widget);
        // Written as i + 1 < size() to leave out the end mark; an empty menu with size 0 or 1 runs
        // no round.
        for (int i = 0; i + 1 < box.menubutton()->size(); ++i) {
            const char* item = box.menubutton()->text(i);
            // The menu drops the escapes when it stores an item, so "1/2" is held as "1/2" and can
            // be compared with the field's text directly.
            if (item != nullptr && text == item) {
                return i;
            }
        }
        return -1;
    }
    // Kinds without a list answer -1, the same as a list with nothing chosen.
    return control.kind == ControlKind::DropDownList ? static_cast<const Fl_Choice&>(widget).value()
                                                     : -1;
}
