// What the end-to-end tests share: a session per test, where the controls of our windows lie
// (from their templates, as the backend places them), and reading the BMP frames back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AppSession.h"
#include "TempDir.h"
#include "ThisBuildsTemplates.h"
#include "res/DialogTemplates.h"
#include "res/resource.h"
#include "tools/SampleTargetLayout.h"
#include "ui/DialogTemplate.h"

namespace e2e {

using namespace std::chrono_literals;

// The main window's own caption above its buttons.
constexpr int kCaptionHeight = 21;

struct Point {
    int x = 0;
    int y = 0;
};

// The centre of a control, in pixels from the top-left corner of the dialog's client area.
inline Point ControlCentre(const DialogTemplate& dialog, int id) {
    for (const DialogControl& control : dialog.controls) {
        if (control.id == id) {
            return {DluToPixelsX(control.x) + DluToPixelsX(control.cx) / 2,
                    DluToPixelsY(control.y) + DluToPixelsY(control.cy) / 2};
        }
    }
    ADD_FAILURE() << "no control " << id << " in template " << dialog.id;
    return {};
}

// A button of the main window, from its top-left corner (the caption lies above the buttons).
inline Point MainButton(int id) {
    const Point p = ControlCentre(CaptureDialogTemplate(), id);
    return {p.x, p.y + kCaptionHeight};
}

// A point on the caption clear of the text's end and of the close box.
inline Point CaptionPoint() {
    return {60, kCaptionHeight / 2};
}

// The close box at the caption's right end.
inline Point CloseBox(int windowWidth) {
    return {windowWidth - 10, kCaptionHeight / 2};
}

// A BMP file's pixels, top row first (24 or 32 bits per pixel, BI_RGB, either row order).
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<sample_target::Rgb> pixels;
    sample_target::Rgb At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * width + x];
    }
};

inline std::optional<Bitmap> ReadBmp(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    const auto u32 = [&bytes](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    const auto u16 = [&bytes](std::size_t at) {
        std::uint16_t v = 0;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || u32(30) != 0) {
        return std::nullopt;
    }
    const int bits = u16(28);
    const auto width = static_cast<std::int32_t>(u32(18));
    const auto rawHeight = static_cast<std::int32_t>(u32(22));
    if ((bits != 24 && bits != 32) || width <= 0 || rawHeight == 0 || width > 100000 ||
        rawHeight > 100000 || rawHeight < -100000) {
        return std::nullopt;
    }
    Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = rawHeight < 0 ? -rawHeight : rawHeight;
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) & ~std::size_t{3};
    const std::size_t offset = u32(10);
    if (offset + stride * bitmap.height > bytes.size()) {
        return std::nullopt;
    }
    for (int y = 0; y < bitmap.height; ++y) {
        const int row = rawHeight < 0 ? y : bitmap.height - 1 - y;
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + offset + stride * row;
        for (int x = 0; x < width; ++x, p += bits / 8) {
            bitmap.pixels.push_back({p[2], p[1], p[0]});
        }
    }
    return bitmap;
}

// One Xvfb with openbox and a fresh folder with the program for each test.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session.Error(), ""); }

    // Clicks and keys sent within a few milliseconds of a window of ours appearing or going
    // were seen to be lost (the window manager is still moving the focus); a user is never
    // that fast.
    static void SettleAfterMapChange() {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    // The configuration dialog, opened with "Cfg"; 0 when it did not show.
    XWindow OpenConfig() {
        const Point cfg = MainButton(IDC_CFG);
        session.ClickMain(cfg.x, cfg.y);
        return WaitConfigDialog();
    }

    // The configuration dialog once it shows with the focus; 0 when it did not.
    XWindow WaitConfigDialog() {
        XWindow dialog = 0;
        session.WaitFor(
            [&] {
                dialog = session.User().FindWindow("Config");
                return dialog != 0 && session.User().Viewable(dialog) &&
                       session.User().FocusWindow() == dialog;
            },
            std::chrono::seconds(5));
        SettleAfterMapChange();
        return dialog;
    }

    // Clicks a control of the configuration dialog.
    void ClickControl(XWindow dialog, int id) {
        const auto area = session.User().GeometryOf(dialog);
        ASSERT_TRUE(area);
        const Point p = ControlCentre(ThisBuildsConfigTemplate(), id);
        session.User().ClickAt(area->x + p.x, area->y + p.y);
    }

    // The text of an edit as the program holds it: select all and copy it to the clipboard.
    std::optional<std::string> FieldText() {
        session.User().ClaimClipboard();
        session.User().Key("a", "Control_L");
        session.User().Key("c", "Control_L");
        return session.User().ClipboardText(3s);
    }

    // Replaces the text of an edit, which shows shownText, as a user does: click into it,
    // select all, type. Under openbox a click into a dialog can hand the focus back a moment
    // later to the field that had it, and keys typed then land there; so the field's focus and
    // selection are confirmed through the program (its copy of the selection) before typing,
    // clicking again until they hold, and its content is checked the same way afterwards.
    void TypeInto(XWindow dialog, int id, const std::string& shownText, const std::string& text) {
        std::optional<std::string> selected;
        for (int click = 0; click < 5 && selected != shownText; ++click) {
            ClickControl(dialog, id);
            selected = FieldText();
        }
        ASSERT_EQ(selected, shownText) << "control " << id << " never had the focus";
        session.User().Type(text);
        EXPECT_EQ(FieldText(), ShownAfterTyping(id, text)) << "control " << id;
    }

    // What an edit shows after the text was typed into it: digits only in a number edit.
    static std::string ShownAfterTyping(int id, const std::string& text) {
        std::string shown = text;
        for (const DialogControl& control : ThisBuildsConfigTemplate().controls) {
            if (control.id == id && (control.style & ws::kEsNumber) != 0) {
                std::erase_if(shown, [](char c) { return c < '0' || c > '9'; });
            }
        }
        return shown;
    }

    // What the configuration dialog shows for a setting when it opens.
    static std::string ShownSetting(const AppSettings& settings, int id) {
        switch (id) {
        case IDC_X:
            return std::to_string(settings.x);
        case IDC_Y:
            return std::to_string(settings.y);
        case IDC_W:
            return std::to_string(settings.w);
        case IDC_H:
            return std::to_string(settings.h);
        case IDC_PAUSE:
            return std::to_string(settings.pause);
        case IDC_QUALITY:
            return std::to_string(settings.jpgQuality);
        default:
            return settings.imgBase;
        }
    }

    AppSession session{LC_BUILD_DIR};
};

} // namespace e2e
