// Capture runs of the real program over the sample target, for the tests that put them under
// stress (faults, extreme settings, long runs): the target at a known place, the program set to
// grab a rectangle of its client area, and the user's moves (Start and a click onto the target,
// the configuration dialog, the message box), with checks of the frames left on disk.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "E2e.h"
#include "JpegDecode.h"
#include "PngDecode.h"

namespace e2e {

// The sample target's client area and where it stands (below openbox's title bar).
constexpr int kTargetW = 320;
constexpr int kTargetH = 240;

// A small file system of our own for one test, mounted over a directory; root only. Unmounted
// when it goes, also when the test failed half-way (lazily if something still uses it).
class TmpfsMount {
public:
    // options as mount(8) takes them for tmpfs, e.g. "size=160k".
    TmpfsMount(std::string dir, const std::string& options) : m_dir(std::move(dir)) {
        if (geteuid() != 0) {
            m_error = "mounting needs root";
        } else if (::mount("tmpfs", m_dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            m_error = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        } else {
            m_mounted = true;
        }
    }
    ~TmpfsMount() {
        if (m_mounted && ::umount2(m_dir.c_str(), 0) != 0) {
            ::umount2(m_dir.c_str(), MNT_DETACH);
        }
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    // Empty when mounted.
    const std::string& Error() const { return m_error; }
    bool MakeReadOnly() {
        return ::mount(nullptr, m_dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string m_dir;
    std::string m_error;
    bool m_mounted = false;
};

// What the sample target shows for a layer (counted from 0) at (x, y) of its client area.
inline sample_target::Rgb TargetPixel(int layer, int x, int y) {
    return sample_target::MarkerBox(layer, kTargetW, kTargetH).Contains(x, y)
               ? sample_target::MarkerColour(layer)
               : sample_target::LayerColour(layer);
}

// Names in a directory, sorted; stray temporary files show up here.
inline std::vector<std::string> EntriesOf(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// "layer0001.bmp" ... for frames first to last.
inline std::vector<std::string> FrameNames(const std::string& stem, int first, int last,
                                           const std::string& extension) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) {
        std::string number = std::to_string(n);
        number.insert(0, number.size() < 4 ? 4 - number.size() : 0, '0');
        names.push_back(stem + number + extension);
    }
    return names;
}

// Whether the caption tells that a run has ended: the title back, or a failure.
inline bool EndOfRunCaption(const std::string& caption) {
    return caption == AppSession::kTitle || caption.rfind("save failed: ", 0) == 0 ||
           caption.rfind("key failed: ", 0) == 0;
}

// Until the run started after runStart caption changes has ended. Every run changes the caption
// at least once; the values in between are not waited for, since the X server may announce
// quick changes without the values between them.
inline bool WaitRunEnd(AppSession& session, std::size_t runStart,
                       std::chrono::milliseconds timeout) {
    return session.WaitFor(
        [&] { return session.CaptionChanges() > runStart && EndOfRunCaption(session.Caption()); },
        timeout);
}

// The program's message box, once it shows; 0 when none came.
inline XWindow WaitMessageBox(AppSession& session, std::chrono::milliseconds timeout) {
    XWindow box = 0;
    session.WaitFor(
        [&] {
            box = session.User().FindWindow("layercopier");
            return box != 0 && session.User().Viewable(box);
        },
        timeout);
    return box;
}

// The frame file is complete and shows the target's layer (counted from 0) where a w x h
// rectangle at (grabX, grabY) of its client area lies: BMP and PNG exactly, JPEG within its
// losses (edges of the marker box left out).
inline ::testing::AssertionResult FrameShowsTargetLayer(const std::string& path, int layer,
                                                        int grabX, int grabY, int w, int h) {
    const bool jpeg = path.size() > 4 && path.substr(path.size() - 4) == ".jpg";
    const std::string bytes = ReadWholeFile(path);
    if (jpeg) {
        const DecodedJpeg image = DecodeJpeg(bytes);
        if (!image.ok || image.width != w || image.height != h || image.components != 3) {
            return ::testing::AssertionFailure()
                   << path << " is no " << w << " x " << h << " colour JPEG: " << image.error;
        }
        const sample_target::Box marker = sample_target::MarkerBox(layer, kTargetW, kTargetH);
        const auto nearEdge = [&](int x, int y) {
            const auto near = [](int v, int edge) { return v >= edge - 4 && v < edge + 4; };
            return near(x, marker.x) || near(x, marker.x + marker.w) || near(y, marker.y) ||
                   near(y, marker.y + marker.h);
        };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (nearEdge(grabX + x, grabY + y)) {
                    continue;
                }
                const sample_target::Rgb want = TargetPixel(layer, grabX + x, grabY + y);
                const std::uint8_t* got = image.Pixel(x, y);
                if (std::abs(got[0] - want.r) > 40 || std::abs(got[1] - want.g) > 40 ||
                    std::abs(got[2] - want.b) > 40) {
                    return ::testing::AssertionFailure() << path << " does not show layer "
                                                         << layer + 1 << " at " << x << "," << y;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
    if (path.size() > 4 && path.substr(path.size() - 4) == ".png") {
        const DecodedPng image = DecodePng(bytes);
        if (!image.ok || image.width != w || image.height != h ||
            image.colourType != PNG_COLOR_TYPE_RGB) {
            return ::testing::AssertionFailure()
                   << path << " is no " << w << " x " << h << " RGB PNG: " << image.error;
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const sample_target::Rgb want = TargetPixel(layer, grabX + x, grabY + y);
                if (image.At(x, y) != Rgb8{want.r, want.g, want.b}) {
                    return ::testing::AssertionFailure() << path << " does not show layer "
                                                         << layer + 1 << " at " << x << "," << y;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
    const auto bitmap = ReadBmp(path);
    if (!bitmap || bitmap->width != w || bitmap->height != h) {
        return ::testing::AssertionFailure()
               << path << " is no complete " << w << " x " << h << " BMP";
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (bitmap->At(x, y) != TargetPixel(layer, grabX + x, grabY + y)) {
                return ::testing::AssertionFailure()
                       << path << " does not show layer " << layer + 1 << " at " << x << "," << y;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

class RunTest : public AppTest {
protected:
    // The sample target at a fixed place with these further options; its client area and frame
    // are known afterwards.
    void StartTarget(std::vector<std::string> args) {
        args.insert(args.end(), {"--pos", "100,200", "--size", "320x240"});
        target = session.StartTarget(args);
        ASSERT_NE(target, nullptr);
        const auto client = session.User().GeometryOf(target->Window());
        const auto frame = session.User().FrameGeometryOf(target->Window());
        ASSERT_TRUE(client && frame);
        targetClient = *client;
        targetFrame = *frame;
    }

    // The settings with the rectangle at (x, y) of the target's client area, w x h.
    AppSettings GrabClientArea(AppSettings settings, int x = 0, int y = 0, int w = kTargetW,
                               int h = kTargetH) {
        settings.x = targetClient.x - targetFrame.x + x;
        settings.y = targetClient.y - targetFrame.y + y;
        settings.w = w;
        settings.h = h;
        grabX = x;
        grabY = y;
        return settings;
    }

    // A frames folder in the session's folder.
    std::string MakeFramesDir(const std::string& name = "frames") {
        const std::string dir = session.Folder() / name;
        std::filesystem::create_directories(dir);
        return dir;
    }

    void Launch(const AppSettings& settings) {
        launched = settings;
        session.WriteConfig(settings.Text());
        ASSERT_TRUE(session.Launch()) << session.LaunchError();
    }

    // Start!, then a click onto the target, as the button's label asks; returns once the window
    // clicked onto holds the focus, which is what the program waits for. Neither the server nor
    // the window manager promises when a click gives the focus: on a busy machine a click can
    // come to nothing, and the user clicks again, as the label still asks.
    void StartRun() {
        runStart = session.CaptionChanges();
        const Point start = MainButton(IDC_START);
        session.ClickMain(start.x, start.y);
        const int x = targetClient.x + kTargetW / 2;
        const int y = targetClient.y + kTargetH / 2;
        const auto focused = [&] {
            const auto focus = session.User().GeometryOf(session.User().FocusWindow());
            return focus && focus->x <= x && x < focus->x + focus->w && focus->y <= y &&
                   y < focus->y + focus->h;
        };
        bool inFront = false;
        for (int click = 0; click < 3 && !inFront; ++click) {
            session.User().ClickAt(x, y);
            inFront = session.WaitFor(focused, 5s);
        }
        ASSERT_TRUE(inFront) << "the window clicked onto did not come to the front";
    }

    // Until the file is there: frames appear under their name only once complete, just before
    // the caption announces them.
    bool WaitForFile(const std::string& path, std::chrono::milliseconds timeout = 10s) {
        return session.WaitFor([&] { return std::filesystem::exists(path); }, timeout);
    }

    bool WaitRunEnd(std::chrono::milliseconds timeout = 20s) {
        return e2e::WaitRunEnd(session, runStart, timeout);
    }

    // Longer than one step of the run with the launched pause (the grab, the save and the
    // pause): a run that went on would have pressed Page Down, or saved a frame, by then.
    void WaitLongerThanAStep() const {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(launched.pause, 0) + 400));
    }

    // The key lines of the target's log: "press Home real", "release Next real", ...
    std::vector<std::string> KeysReceived() const {
        std::vector<std::string> keys;
        for (const std::string& line : target->LogLines()) {
            if (line.rfind("press ", 0) == 0 || line.rfind("release ", 0) == 0) {
                keys.push_back(line);
            }
        }
        return keys;
    }

    // Home, then Page Down `count` times, each as a real press and release.
    static std::vector<std::string> HomeThenPageDowns(int count) {
        std::vector<std::string> keys = {"press Home real", "release Home real"};
        for (int i = 0; i < count; ++i) {
            keys.insert(keys.end(), {"press Next real", "release Next real"});
        }
        return keys;
    }

    int PageDownsReceived() const {
        const auto lines = target->LogLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), "press Next real"));
    }

    XWindow WaitMessageBox(std::chrono::milliseconds timeout = 5s) {
        return e2e::WaitMessageBox(session, timeout);
    }

    // Enter closes the box, which has the focus. A box that has just appeared may not hold it
    // yet (the window manager gives it when it gets to it, and an Enter before that goes
    // elsewhere): Enter again while the box stays, as a user would.
    bool DismissMessageBox(XWindow box) {
        for (int press = 0; press < 3; ++press) {
            session.User().Key("Return");
            if (session.WaitFor([&] { return !session.User().Viewable(box); }, 3s)) {
                return true;
            }
        }
        return false;
    }

    // The close box ends the program, which saves its settings and exits with 0.
    void CloseAndExpectCleanExit() {
        session.ClickMain(CloseBox(session.MainGeometry().w).x, CloseBox(0).y);
        const auto status = session.WaitExit();
        ASSERT_TRUE(status) << "the program did not end";
        EXPECT_EQ(*status, 0);
    }

    // Enter confirms the dialog.
    void ConfirmConfig(XWindow dialog) {
        session.User().Key("Return");
        ASSERT_TRUE(session.WaitFor([&] { return !session.User().Viewable(dialog); }, 3s))
            << "the configuration dialog stayed open";
        SettleAfterMapChange();
    }

    // Cfg, one edit typed into, Enter: the way a user changes one setting.
    void SetThroughDialog(int id, const std::string& text) {
        const XWindow dialog = OpenConfig();
        ASSERT_NE(dialog, 0u) << "no configuration dialog";
        ASSERT_NO_FATAL_FAILURE(TypeInto(dialog, id, ShownSetting(launched, id), text));
        ASSERT_NO_FATAL_FAILURE(ConfirmConfig(dialog));
    }

    // The frame file is complete and shows the target's layer (counted from 0) where the
    // rectangle lies.
    ::testing::AssertionResult FrameShowsLayer(const std::string& path, int layer, int w,
                                               int h) const {
        return FrameShowsTargetLayer(path, layer, grabX, grabY, w, h);
    }

    std::unique_ptr<SampleTargetProcess> target;
    DesktopUser::Geometry targetClient;
    DesktopUser::Geometry targetFrame;
    // The settings the program was launched with.
    AppSettings launched;
    // How many times the caption had changed when the last run was started.
    std::size_t runStart = 0;
    // Where the rectangle starts in the target's client area.
    int grabX = 0;
    int grabY = 0;
};

} // namespace e2e
