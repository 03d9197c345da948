#include "ui/fltk/FltkDialogPeer.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <algorithm>

#include "ui/DialogInput.h"
#include "ui/fltk/FltkModalLoop.h"
#include "ui/fltk/FltkWmHints.h"

namespace {
bool Has(std::uint32_t bits, std::uint32_t flag) {
    return (bits & flag) == flag;
}

// The pointer position as WM_SYSCOMMAND carries it: x in the low word, y in the high one.
long PointParam(int x, int y) {
    return static_cast<long>((static_cast<std::uint32_t>(y & 0xFFFF) << 16) |
                             static_cast<std::uint32_t>(x & 0xFFFF));
}
} // namespace

class FltkDialogPeer::DialogWindow : public Fl_Double_Window {
public:
    DialogWindow(CDialog& owner, int w, int h) : Fl_Double_Window(w, h), m_owner(owner) {}

    // An explicit place, also when it equals FLTK's initial (0, 0): otherwise the window
    // manager chooses one.
    void KeepPosition() { force_position(1); }

    int handle(int event) override {
        // Enter and Escape belong to the dialog whatever control holds the focus; only the
        // innermost modal window takes them.
        if ((event == FL_KEYBOARD || event == FL_SHORTCUT) &&
            (Fl::modal() == nullptr || Fl::modal() == this)) {
            const int key = Fl::event_key();
            if (key == FL_Enter || key == FL_KP_Enter) {
                dialog_input::PressEnter(m_owner);
                return 1;
            }
            if (key == FL_Escape) {
                dialog_input::PressEscape(m_owner);
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }

private:
    CDialog& m_owner;
};

namespace {
// FLTK calls the window's callback for the window manager's close request and, when nothing
// took it, for Escape.
void WindowCallback(Fl_Widget*, void* data) {
    CDialog& owner = *static_cast<CDialog*>(data);
    if (Fl::event() == FL_CLOSE) {
        dialog_input::RequestClose(owner, 0);
    } else {
        dialog_input::PressEscape(owner);
    }
}
} // namespace

bool FltkDialogPeer::DrawsOwnCaption(const DialogTemplate& dialog) {
    return Has(dialog.style, ws::kCaption) && Has(dialog.style, ws::kSysMenu) &&
           Has(dialog.exStyle, ws::kExToolWindow);
}

FltkDialogPeer::FltkDialogPeer(CDialog& owner, const DialogTemplate& dialog)
    : m_owner(owner), m_template(dialog), m_ownCaption(DrawsOwnCaption(dialog)),
      m_style(dialog.style), m_exStyle(dialog.exStyle), m_caption(dialog.caption),
      m_timers([this](unsigned id) { m_owner.OnTimer(id); }) {
    Build();
}

FltkDialogPeer::~FltkDialogPeer() {
    m_timers.KillAll();
}

void FltkDialogPeer::Build() {
    const int clientW = DluToPixelsX(m_template.cx);
    const int clientH = DluToPixelsY(m_template.cy);
    m_window = std::make_unique<DialogWindow>(m_owner, clientW, clientH + CaptionHeight());
    DialogWindow& window = *m_window;
    window.begin();
    if (m_ownCaption) {
        m_captionBar = new FltkCaptionBar(0, 0, clientW, *this);
    }
    // Group boxes go first so that they lie beneath the controls they frame; the rest keep
    // template order, which is the tab order.
    for (const bool frames : {true, false}) {
        for (const DialogControl& control : m_template.controls) {
            if ((control.kind == ControlKind::GroupBox) != frames) {
                continue;
            }
            // A drop-down list takes its field's height; its list drops over what lies below.
            const int cy =
                control.kind == ControlKind::DropDownList || control.kind == ControlKind::DropDown
                    ? std::min(control.cy, kDropDownFieldHeight)
                    : control.cy;
            Fl_Widget* widget = CreateControlWidget(
                control, DluToPixelsX(control.x), CaptionHeight() + DluToPixelsY(control.y),
                DluToPixelsX(control.cx), DluToPixelsY(cy), *this);
            if (widget != nullptr && control.id != -1) {
                m_items.emplace(control.id, Item{&control, widget});
            }
        }
    }
    window.end();
    // Sizes come from the template only: children never stretch with the window.
    window.resizable(nullptr);
    window.border(m_ownCaption ? 0 : 1);
    window.set_modal();
    window.callback(&WindowCallback, &m_owner);
    window.copy_label(m_caption.c_str());
    // Placed where the template says until OnInitDialog moves it.
    if (!Has(m_template.style, ws::kDsCenterMouse)) {
        window.position(0, 0);
    }
}

int FltkDialogPeer::RunModal() {
    if (!m_window) {
        return -1;
    }
    FltkModalLoop loop([this] { dialog_input::PressEscape(m_owner); });
    m_owner.OnInitDialog();
    if (!m_ended) {
        Show(true);
        loop.Run([this] { return m_ended; });
    }
    m_timers.KillAll();
    m_items.clear();
    m_captionBar = nullptr;
    m_window.reset();
    return m_result;
}

void FltkDialogPeer::Show(bool first) {
    DialogWindow& window = *m_window;
    if (first && Has(m_template.style, ws::kDsCenterMouse)) {
        window.hotspot(window.w() / 2, window.h() / 2);
    } else if (!first) {
        window.KeepPosition();
    }
    window.show();
    // The window manager only learns these from a shown window.
    if (Has(m_style, ws::kDsSysModal)) {
        AddNetWmStates(window, {"_NET_WM_STATE_ABOVE"});
    }
    if (Has(m_exStyle, ws::kExToolWindow) && !Has(m_exStyle, ws::kExAppWindow)) {
        AddNetWmStates(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    }
    if (!m_ownCaption && !Has(m_style, ws::kSysMenu)) {
        RemoveCloseFunction(window);
    }
    ActivateWindow(window);
}

void FltkDialogPeer::ShowWindow(bool visible) {
    if (!m_window || visible == (m_window->shown() != 0)) {
        return;
    }
    if (visible) {
        Show(false);
    } else {
        m_window->hide();
    }
    // Off (or on) the screen before anything else looks at it, on whatever connection.
    XSync(fl_display, False);
}

void FltkDialogPeer::EndModal(int result) {
    m_ended = true;
    m_result = result;
    FltkModalLoop::Wake();
}

void FltkDialogPeer::SetCaption(const std::string& text) {
    m_caption = text;
    if (m_window) {
        // Sets WM_NAME and _NET_WM_NAME: the title others read must be the caption we show.
        m_window->copy_label(m_caption.c_str());
    }
    if (m_captionBar != nullptr) {
        m_captionBar->redraw();
    }
}

const FltkDialogPeer::Item* FltkDialogPeer::FindItem(int controlId) const {
    const auto it = m_items.find(controlId);
    return it != m_items.end() ? &it->second : nullptr;
}

void FltkDialogPeer::SetItemText(int controlId, const std::string& text) {
    if (const Item* item = FindItem(controlId)) {
        SetControlText(*item->control, *item->widget, text);
    }
}

std::string FltkDialogPeer::GetItemText(int controlId) const {
    const Item* item = FindItem(controlId);
    return item != nullptr ? GetControlText(*item->control, *item->widget) : std::string();
}

void FltkDialogPeer::SetCheck(int controlId, bool checked) {
    if (const Item* item = FindItem(controlId)) {
        SetControlCheck(*item->control, *item->widget, checked);
    }
}

void FltkDialogPeer::EnableItem(int controlId, bool enabled) {
    if (const Item* item = FindItem(controlId)) {
        if (enabled) {
            item->widget->activate();
        } else {
            item->widget->deactivate();
        }
    }
}

bool FltkDialogPeer::GetCheck(int controlId) const {
    const Item* item = FindItem(controlId);
    return item != nullptr && GetControlCheck(*item->control, *item->widget);
}

void FltkDialogPeer::AddListItem(int controlId, const std::string& text) {
    if (const Item* item = FindItem(controlId)) {
        AddControlListItem(*item->control, *item->widget, text);
    }
}

void FltkDialogPeer::SetListSelection(int controlId, int index) {
    if (const Item* item = FindItem(controlId)) {
        SetControlSelection(*item->control, *item->widget, index);
    }
}

int FltkDialogPeer::GetListSelection(int controlId) const {
    const Item* item = FindItem(controlId);
    return item != nullptr ? GetControlSelection(*item->control, *item->widget) : -1;
}

Rect FltkDialogPeer::GetWindowRect() const {
    if (!m_window) {
        return {};
    }
    const Fl_Window& w = *m_window;
    const FrameExtents frame = m_ownCaption ? FrameExtents{} : GetFrameExtents(w);
    return {w.x() - frame.left, w.y() - frame.top, w.x() + w.w() + frame.right,
            w.y() + w.h() + frame.bottom};
}

Rect FltkDialogPeer::GetClientRect() const {
    if (!m_window) {
        return {};
    }
    return {0, 0, m_window->w(), std::max(0, m_window->h() - CaptionHeight())};
}

void FltkDialogPeer::MoveWindow(const Rect& outer, bool repaint) {
    if (!m_window) {
        return;
    }
    const FrameExtents frame = m_ownCaption ? FrameExtents{} : GetFrameExtents(*m_window);
    const int w = std::max(1, outer.Width() - frame.left - frame.right);
    const int h = std::max(1, outer.Height() - frame.top - frame.bottom);
    m_window->KeepPosition();
    m_window->resize(outer.left + frame.left, outer.top + frame.top, w, h);
    if (m_captionBar != nullptr) {
        m_captionBar->size(w, FltkCaptionBar::kHeight);
    }
    // FLTK sends its own Motif hints again with the new size.
    if (m_window->shown() && !m_ownCaption && !Has(m_style, ws::kSysMenu)) {
        RemoveCloseFunction(*m_window);
    }
    if (repaint) {
        m_window->redraw();
    }
}

// The styles are kept for what the window becomes when shown; like the system without a
// frame change, a shown window does not change.
void FltkDialogPeer::ModifyStyle(std::uint32_t remove, std::uint32_t add) {
    m_style = (m_style & ~remove) | add;
}

void FltkDialogPeer::ModifyStyleEx(std::uint32_t remove, std::uint32_t add) {
    m_exStyle = (m_exStyle & ~remove) | add;
}

void FltkDialogPeer::SetIcon(const IconImage& icon, bool big) {
    if (!m_window || icon.argb == nullptr || icon.width <= 0 || icon.height <= 0) {
        return;
    }
    Icon& slot = big ? m_bigIcon : m_smallIcon;
    const std::size_t count = static_cast<std::size_t>(icon.width) * icon.height;
    slot.rgba.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t argb = icon.argb[i];
        slot.rgba[i * 4 + 0] = static_cast<unsigned char>(argb >> 16);
        slot.rgba[i * 4 + 1] = static_cast<unsigned char>(argb >> 8);
        slot.rgba[i * 4 + 2] = static_cast<unsigned char>(argb);
        slot.rgba[i * 4 + 3] = static_cast<unsigned char>(argb >> 24);
    }
    slot.image = std::make_unique<Fl_RGB_Image>(slot.rgba.data(), icon.width, icon.height, 4);
    // The window copies the images into _NET_WM_ICON; both sizes go as one list.
    std::vector<const Fl_RGB_Image*> images;
    for (const Icon* each : {&m_bigIcon, &m_smallIcon}) {
        if (each->image) {
            images.push_back(each->image.get());
        }
    }
    m_window->icons(images.data(), static_cast<int>(images.size()));
}

void FltkDialogPeer::DefaultSysCommand(unsigned command) {
    if (dialog_input::DefaultSysCommand(m_owner, command)) {
        return;
    }
    if ((command & 0xFFF0) == SC_MOVE) {
        // Moves with the pointer while button 1 stays down on the caption.
        m_dragging = m_captionPressed;
    }
}

WindowId FltkDialogPeer::GetWindowId() const {
    return m_window ? static_cast<WindowId>(fl_xid(m_window.get())) : kNoWindow;
}

void FltkDialogPeer::ControlClicked(const DialogControl& control) {
    dialog_input::ClickButton(m_owner, control.id);
}

void FltkDialogPeer::CaptionPressed(int xRoot, int yRoot) {
    m_captionPressed = true;
    m_dragPointerX = xRoot;
    m_dragPointerY = yRoot;
    m_dragWindowX = m_window ? m_window->x() : 0;
    m_dragWindowY = m_window ? m_window->y() : 0;
    m_owner.DispatchSysCommand(SC_MOVE, PointParam(xRoot, yRoot));
}

void FltkDialogPeer::CaptionDoubleClicked(int xRoot, int yRoot) {
    dialog_input::DoubleClickCaption(m_owner, PointParam(xRoot, yRoot));
}

void FltkDialogPeer::CaptionDragged(int xRoot, int yRoot) {
    if (m_dragging && m_window) {
        m_window->position(m_dragWindowX + xRoot - m_dragPointerX,
                           m_dragWindowY + yRoot - m_dragPointerY);
    }
}

void FltkDialogPeer::CaptionReleased() {
    m_captionPressed = false;
    m_dragging = false;
}

void FltkDialogPeer::CloseBoxClicked(int xRoot, int yRoot) {
    dialog_input::RequestClose(m_owner, PointParam(xRoot, yRoot));
}
