// Dialog templates as data: a dialog and its controls in dialog units, as a resource script
// would describe them. Every backend builds its real windows from these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ControlKind {
    PushButton,    // BS_PUSHBUTTON
    DefPushButton, // BS_DEFPUSHBUTTON: Enter clicks it
    Edit,          // ES_NUMBER in style limits typing to digits
    Label,         // static text
    GroupBox,      // BS_GROUPBOX
    AutoRadio,     // BS_AUTORADIOBUTTON; radios between two WS_GROUP controls form one group
    AutoCheck,     // BS_AUTOCHECKBOX: a click turns its check on or off
    DropDownList,  // COMBOBOX, CBS_DROPDOWNLIST | CBS_HASSTRINGS: one item of a list, no typing;
                   // cy is the height with the list dropped down, as in a resource script
    DropDown,      // COMBOBOX, CBS_DROPDOWN | CBS_AUTOHSCROLL: an item of its list, or typed;
                   // its text is what the field holds
};

// The height of a closed drop-down list (or drop-down) in dialog units: the chosen item in one line
// of the font, as the system sizes the field of an 8-point combo box.
constexpr int kDropDownFieldHeight = 12;

// Window and control style bits the backends look at (values as Win32 defines them).
namespace ws {
constexpr std::uint32_t kPopup = 0x80000000;
constexpr std::uint32_t kChild = 0x40000000;
constexpr std::uint32_t kVisible = 0x10000000;
constexpr std::uint32_t kCaption = 0x00C00000;
constexpr std::uint32_t kSysMenu = 0x00080000;
constexpr std::uint32_t kGroup = 0x00020000;
constexpr std::uint32_t kTabStop = 0x00010000;
constexpr std::uint32_t kDsModalFrame = 0x00000080;
constexpr std::uint32_t kDsSysModal = 0x00000002;
constexpr std::uint32_t kDsCenterMouse = 0x00001000;
constexpr std::uint32_t kExToolWindow = 0x00000080;
constexpr std::uint32_t kExAppWindow = 0x00040000;
constexpr std::uint32_t kExStaticEdge = 0x00020000;
constexpr std::uint32_t kEsNumber = 0x00002000;
constexpr std::uint32_t kSsCenter = 0x00000001;
} // namespace ws

struct DialogControl {
    int id = -1; // -1 for labels and group boxes
    ControlKind kind = ControlKind::Label;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
};

struct DialogTemplate {
    int id = 0;
    std::string caption;
    int cx = 0, cy = 0; // client area, dialog units
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::string fontName;
    int fontPoints = 0;
    std::vector<DialogControl> controls; // template order = tab order

    const DialogControl* Find(int controlId) const;
    // The automatic radio buttons of the group that holds the control: the group runs from the
    // control that starts it (WS_GROUP) to the next one that does.
    std::vector<int> RadioGroupOf(int controlId) const;
};

// Dialog units to pixels with the classic "MS Sans Serif 8" base units (6 x 13 pixels per
// 4 x 8 units), rounded as MulDiv rounds.
int DluToPixelsX(int dlu);
int DluToPixelsY(int dlu);
