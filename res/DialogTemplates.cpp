#include "res/DialogTemplates.h"

#include "res/resource.h"
#include "ui/Wnd.h"

namespace {
using K = ControlKind;

DialogTemplate MakeCaptureTemplate() {
    DialogTemplate d;
    d.id = IDD_CAPTURE;
    d.caption = ".";
    d.cx = 155;
    d.cy = 14;
    d.style = 0x90CB0042;
    d.exStyle = 0x00040080;
    d.fontName = "MS Sans Serif";
    d.fontPoints = 8;
    d.controls = {
        {IDC_ENTER_SINK, K::DefPushButton, "", 139, 0, 6, 5, 0x40000001, 0},
        {IDC_CFG, K::PushButton, "Cfg", 115, 0, 23, 14, 0x50000C00, ws::kExStaticEdge},
        {IDC_START, K::PushButton, "Start!", 0, 0, 113, 14, 0x50000C00, ws::kExStaticEdge},
        {IDC_INFO, K::PushButton, "?", 141, 0, 13, 14, 0x50000C00, ws::kExStaticEdge},
    };
    return d;
}

// The document a run ends in, below the group Run: a radio group of its own (the label after
// the last choice ends it) and the language of the text layer. A build that cannot make a
// document shows no group, and one that cannot read text no searchable choice.
void AddDocumentGroup(DialogTemplate& d, bool ocr) {
    d.cy = 191;
    d.controls.push_back({-1, K::GroupBox, "Document", 0, 159, 211, 31, 0x50000007, 0});
    d.controls.push_back({IDC_DOC_NONE, K::AutoRadio, "None", 4, 172, 30, 9, 0x50020009, 0});
    d.controls.push_back({IDC_DOC_PDF, K::AutoRadio, "PDF", 36, 172, 28, 9, 0x50000009, 0});
    if (ocr) {
        d.controls.push_back(
            {IDC_DOC_SEARCHABLE, K::AutoRadio, "Searchable PDF", 66, 172, 64, 9, 0x50000009, 0});
        d.controls.push_back({-1, K::Label, "Language", 132, 172, 34, 9, 0x50020000, 0});
        d.controls.push_back({IDC_OCR_LANG, K::Edit, "", 170, 170, 36, 13, 0x50810080, 0});
    }
}

DialogTemplate MakeConfigTemplate(bool pdf, bool ocr) {
    DialogTemplate d;
    d.id = IDD_CONFIG;
    d.caption = "Config";
    d.cx = 259;
    d.cy = 157;
    d.style = 0x90C010C2;
    d.exStyle = 0x00040080;
    d.fontName = "MS Sans Serif";
    d.fontPoints = 8;
    d.controls = {
        {IDOK, K::PushButton, "OK", 154, 78, 57, 21, 0x50010000, ws::kExStaticEdge},
        {IDC_X, K::Edit, "", 179, 11, 27, 13, 0x50812080, 0},
        {IDC_Y, K::Edit, "", 179, 26, 27, 13, 0x50812080, 0},
        {IDC_W, K::Edit, "", 179, 41, 27, 13, 0x50812080, 0},
        {IDC_H, K::Edit, "", 179, 56, 27, 13, 0x50812080, 0},
        {-1, K::Label, "X:", 162, 14, 10, 11, 0x50020001, 0},
        {-1, K::Label, "Y:", 162, 29, 10, 11, 0x50020001, 0},
        {-1, K::Label, "W:", 162, 44, 10, 11, 0x50020001, 0},
        {-1, K::Label, "H:", 162, 59, 10, 11, 0x50020001, 0},
        {-1, K::GroupBox, "Render Display", 154, 0, 57, 72, 0x50000007, 0},
        {IDC_IMGBASE, K::Edit, "", 6, 11, 136, 13, 0x50810080, 0},
        {-1, K::GroupBox, "Target Path + Image Base Name", 0, 0, 147, 28, 0x50000007, 0},
        {IDC_PAUSE, K::Edit, "", 46, 83, 31, 13, 0x50810080, 0},
        {-1, K::GroupBox, "Capture Options", 0, 74, 147, 25, 0x50000007, 0},
        {-1, K::Label, "Pause (ms)", 3, 85, 41, 11, 0x50020001, 0},
        {-1, K::GroupBox, "Image Options", 0, 33, 147, 37, 0x50000007, 0},
        {IDC_BMP, K::AutoRadio, "BMP", 4, 44, 36, 9, 0x50000009, 0},
        {IDC_JPG, K::AutoRadio, "JPG", 4, 57, 36, 9, 0x50000009, 0},
        // Beside BMP, above the quality; in the radio buttons' group, which runs to the next
        // control that starts one.
        {IDC_PNG, K::AutoRadio, "PNG", 52, 44, 36, 9, 0x50000009, 0},
        {IDC_QUALITY, K::Edit, "", 107, 54, 27, 13, 0x50812080, 0},
        {-1, K::Label, "Quality (0-100):", 52, 57, 48, 9, 0x50020000, 0},
        // Beside the pause, whose meaning it changes: the longest wait instead of the wait.
        {IDC_AUTOPAUSE, K::AutoCheck, "Auto pause", 82, 85, 60, 9, 0x50010003, 0},
        // A column right of "Render Display": drag the rectangle on the target, or see it there.
        {IDC_PICK, K::PushButton, "Pick", 215, 4, 40, 14, 0x50010000, 0},
        {IDC_SHOW, K::PushButton, "Show", 215, 21, 40, 14, 0x50010000, 0},
        // How a run ends and which keys drive it, below the rest. The stop rules are a radio
        // group of their own: the first starts it, the label after the second ends it.
        {-1, K::GroupBox, "Run", 0, 102, 211, 54, 0x50000007, 0},
        {IDC_STOP_TITLE, K::AutoRadio, "Stop when the title stays", 4, 114, 100, 9, 0x50020009, 0},
        {IDC_STOP_PICTURE, K::AutoRadio, "Stop when the picture stays", 4, 127, 100, 9, 0x50000009,
         0},
        {-1, K::Label, "First key", 112, 114, 34, 9, 0x50020000, 0},
        {IDC_FIRST_KEY, K::DropDown, "", 148, 112, 58, 120, 0x50210242, 0},
        {-1, K::Label, "Next key", 112, 128, 34, 9, 0x50020000, 0},
        {IDC_NEXT_KEY, K::DropDown, "", 148, 126, 58, 120, 0x50210242, 0},
        {-1, K::Label, "Max. frames (0 = no limit):", 4, 142, 88, 9, 0x50020000, 0},
        {IDC_MAX_FRAMES, K::Edit, "", 94, 140, 27, 13, 0x50812080, 0},
        // Right of the cap: a log of the run beside its frames.
        {IDC_RUN_LOG, K::AutoCheck, "Run log", 130, 142, 50, 9, 0x50010003, 0},
    };
    if (pdf) {
        AddDocumentGroup(d, ocr);
    }
    return d;
}
} // namespace

const DialogTemplate& CaptureDialogTemplate() {
    static const DialogTemplate kTemplate = MakeCaptureTemplate();
    return kTemplate;
}

const DialogTemplate& ConfigDialogTemplate(const Capabilities& can) {
    // One for each set of document abilities, alive as long as any dialog made from it.
    static const DialogTemplate kTemplates[] = {
        MakeConfigTemplate(false, false),
        MakeConfigTemplate(true, false),
        MakeConfigTemplate(true, true),
    };
    return kTemplates[!can.pdf ? 0 : !can.ocr ? 1 : 2];
}
