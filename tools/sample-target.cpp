// sample-target: a plain Xlib window that shows N "layers", the way a 3D application's preview
// window does for Layercopier. Home shows the first layer, Page Down the next one; on the last
// layer Page Down changes nothing. The title names the layer, so a capture run ends there.
// Options make it behave like other kinds of viewers: wrapping around, keeping one title,
// stepping with another key, drawing a layer some time after its title.
//
// Each layer fills the window with its own colour and draws a marker box whose place depends on
// the layer (tools/SampleTargetLayout.h, which the tests share).
//
// Options:
//   --layers N        number of layers (default 3, or the number of titles given)
//   --titles a,b,c    the layers' titles, in order; repeats allowed (default "Layer 1 of N"...)
//   --title TEXT      one more layer title (may be repeated; keeps commas)
//   --size WxH        client area size (default 320x240)
//   --pos X,Y         position (default 100,100)
//   --log FILE        append one line per event: "ready 0x<window id>" once drawn, then
//                     "press|release <keysym> real|synthetic" per key (then " mods 0x<mask>"
//                     when modifiers are held), "chord <description>" per key pressed (its
//                     modifiers and the keysym they give, as "ctrl+Home" or "G"), and
//                     "layer <n>" (from 1) per change of layer
//   --react-delay MS  wait this long after a key before changing layer (a slow target)
//   --draw-delay MS   change the title at once, draw the layer this long later (a slow renderer);
//                     the log then says "drawn <n>" when the pixels follow
//   --wrap            the next key on the last layer goes to the first
//   --static-title    the title stays the first layer's
//   --looks 1,2,1     the layer whose pixels each layer shows (a repeated page), from 1
//   --start-layer N   the layer shown at start, from 1 (default 1)
//   --first-key KEYS  the key description that goes to the first layer (default Home)
//   --next-key KEYS   the key description that goes to the next layer (default Next, i.e.
//                     Page Down); a sequence ("g g") acts when its last chord comes
//   --no-net-wm-name  set only WM_NAME, not _NET_WM_NAME
//   --help            this text
//
// The window takes the input focus when clicked and closes on the window manager's request.

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Keys.h"
#include "tools/SampleTargetKeys.h"
#include "tools/SampleTargetLayout.h"
#include "tools/SampleTargetOptions.h"

namespace {

// Shift, Lock, Control and Mod1 to Mod5: the modifier bits of a key event's state.
constexpr unsigned kModifierMasks =
    ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;

using Clock = std::chrono::steady_clock;

const char kUsage[] =
    "usage: sample-target [--layers N] [--titles a,b,c] [--title TEXT]... [--size WxH]\n"
    "                     [--pos X,Y] [--log FILE] [--react-delay MS] [--draw-delay MS]\n"
    "                     [--wrap] [--static-title] [--first-key KEYS] [--next-key KEYS]\n"
    "                     [--start-layer N] [--looks 1,2,1]\n"
    "                     [--no-net-wm-name] [--argb]\n"
    "Shows N layers; Home = first layer, Page Down = next (stays on the last).\n";

using sample_target::Options;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

class SampleTarget {
public:
    SampleTarget(Display* display, const Options& options, std::FILE* log)
        : m_display(display), m_options(options), m_log(log) {}

    bool Create();
    int Run();
    bool SetKeys(const std::string& first, const std::string& next);

private:
    void SetTitle();
    unsigned long Pixel(sample_target::Rgb colour);
    void Draw();
    void ApplyKey(bool first);
    void OnChord(XKeyEvent& event);
    void DrawHeldBackLayer();
    void Log(const std::string& line);

    Display* m_display;
    const Options& m_options;
    std::FILE* m_log;
    Window m_window = None;
    GC m_gc = nullptr;
    Atom m_deleteWindow = None;
    Atom m_netWmName = None;
    Atom m_utf8String = None;
    int m_layer = m_options.startLayer - 1; // the layer the title names
    int m_drawnLayer = m_layer;             // the layer the pixels show
    sample_target::KeyWatch m_firstKey;
    sample_target::KeyWatch m_nextKey;
    bool m_ready = false;
    Clock::time_point m_drawDue{}; // when the held-back drawing of m_layer is due
    bool m_drawPending = false;
    std::map<unsigned long, unsigned long> m_pixels; // 0xRRGGBB -> allocated pixel
    // Layer changes held back: when each is due, and whether it goes to the first layer.
    std::deque<std::pair<Clock::time_point, bool>> m_pending;
};

void SampleTarget::Log(const std::string& line) {
    if (m_log != nullptr) {
        std::fprintf(m_log, "%s\n", line.c_str());
        std::fflush(m_log);
    }
}

void SampleTarget::SetTitle() {
    const std::string title = sample_target::ShownTitle(m_options, m_layer);
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const int length = static_cast<int>(title.size());
    // Bytes as they are: WM_NAME is STRING in name only, as in many real applications.
    XChangeProperty(m_display, m_window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, length);
    if (m_options.netWmName) {
        XChangeProperty(m_display, m_window, m_netWmName, m_utf8String, 8, PropModeReplace, bytes,
                        length);
    }
}

// An exact colour on true-colour displays; a colour cell of the default colormap on palette
// displays, so that a grab there shows the same colour through the colour table.
unsigned long SampleTarget::Pixel(sample_target::Rgb colour) {
    const unsigned long key = (colour.r << 16) | (colour.g << 8) | colour.b;
    if (m_options.argb) {
        return 0xFF000000UL | key; // opaque
    }
    const auto found = m_pixels.find(key);
    if (found != m_pixels.end()) {
        return found->second;
    }
    XColor xc{};
    xc.red = static_cast<unsigned short>(colour.r * 257);
    xc.green = static_cast<unsigned short>(colour.g * 257);
    xc.blue = static_cast<unsigned short>(colour.b * 257);
    xc.flags = DoRed | DoGreen | DoBlue;
    const int screen = DefaultScreen(m_display);
    unsigned long pixel = BlackPixel(m_display, screen);
    if (XAllocColor(m_display, DefaultColormap(m_display, screen), &xc)) {
        pixel = xc.pixel;
    } else {
        std::fprintf(stderr, "sample-target: no colour cell for #%06lx\n", key);
    }
    m_pixels.emplace(key, pixel);
    return pixel;
}

void SampleTarget::Draw() {
    const int look = sample_target::LookOf(m_options, m_drawnLayer);
    XSetForeground(m_display, m_gc, Pixel(sample_target::LayerColour(look)));
    XFillRectangle(m_display, m_window, m_gc, 0, 0, m_options.width, m_options.height);
    const sample_target::Box box =
        sample_target::MarkerBox(look, m_options.width, m_options.height);
    XSetForeground(m_display, m_gc, Pixel(sample_target::MarkerColour(look)));
    XFillRectangle(m_display, m_window, m_gc, box.x, box.y, box.w, box.h);
}

bool SampleTarget::Create() {
    const int screen = DefaultScreen(m_display);
    m_deleteWindow = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
    m_netWmName = XInternAtom(m_display, "_NET_WM_NAME", False);
    m_utf8String = XInternAtom(m_display, "UTF8_STRING", False);

    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(m_display, screen);
    attributes.event_mask =
        ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | StructureNotifyMask;
    int depth = CopyFromParent;
    Visual* visual = CopyFromParent;
    unsigned long mask = CWBackPixel | CWEventMask;
    if (m_options.argb) {
        XVisualInfo info{};
        if (!XMatchVisualInfo(m_display, screen, 32, TrueColor, &info)) {
            std::fprintf(stderr, "sample-target: no 32-bit visual\n");
            return false;
        }
        depth = 32;
        visual = info.visual;
        // Another depth than the root's needs a colormap and a border of its own.
        attributes.colormap =
            XCreateColormap(m_display, RootWindow(m_display, screen), visual, AllocNone);
        attributes.background_pixel = 0xFF000000UL;
        attributes.border_pixel = 0;
        mask |= CWColormap | CWBorderPixel;
    }
    m_window = XCreateWindow(m_display, RootWindow(m_display, screen), m_options.x, m_options.y,
                             m_options.width, m_options.height, 0, depth, InputOutput, visual, mask,
                             &attributes);
    if (m_window == None) {
        return false;
    }
    // Asked-for position and size, so that a window manager keeps them.
    XSizeHints size{};
    size.flags = USPosition | USSize | PMinSize | PMaxSize;
    size.x = m_options.x;
    size.y = m_options.y;
    size.width = size.min_width = size.max_width = m_options.width;
    size.height = size.min_height = size.max_height = m_options.height;
    XSetWMNormalHints(m_display, m_window, &size);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(m_display, m_window, &hints);
    XClassHint classHint{};
    char name[] = "sample-target";
    char className[] = "SampleTarget";
    classHint.res_name = name;
    classHint.res_class = className;
    XSetClassHint(m_display, m_window, &classHint);
    XSetWMProtocols(m_display, m_window, &m_deleteWindow, 1);
    SetTitle();

    m_gc = XCreateGC(m_display, m_window, 0, nullptr);
    XMapWindow(m_display, m_window);
    XFlush(m_display);
    return true;
}

bool SampleTarget::SetKeys(const std::string& first, const std::string& next) {
    return m_firstKey.Set(first) && m_nextKey.Set(next);
}

// The keysym a key event gives at its own level or the Shift level, read in the keyboard group
// its state carries (the layout in force: "us,ru" types Cyrillic in the second), as
// applications read keys.
KeySym KeysymOf(const XKeyEvent& event, bool shift) {
    const unsigned state =
        XkbBuildCoreState(shift ? ShiftMask : 0, XkbGroupForCoreState(event.state));
    unsigned consumed = 0;
    KeySym symbol = NoSymbol;
    if (!XkbLookupKeySym(event.display, static_cast<KeyCode>(event.keycode), state, &consumed,
                         &symbol)) {
        return NoSymbol;
    }
    return symbol;
}

// The chord a key press is: the modifiers held and the keysym they give. Shift that picks the
// key's second level is part of the keysym (G), not a modifier of its own.
KeyChord ChordOf(XKeyEvent& event) {
    KeyChord chord;
    const KeySym plain = KeysymOf(event, false);
    const KeySym shifted = KeysymOf(event, true);
    chord.keysym = static_cast<std::uint32_t>(plain);
    chord.modifiers = ((event.state & ControlMask) != 0 ? kModCtrl : 0) |
                      ((event.state & ShiftMask) != 0 ? kModShift : 0) |
                      ((event.state & Mod1Mask) != 0 ? kModAlt : 0) |
                      ((event.state & Mod4Mask) != 0 ? kModSuper : 0);
    if ((chord.modifiers & kModShift) != 0 && shifted != NoSymbol && shifted != plain) {
        chord.keysym = static_cast<std::uint32_t>(shifted);
        chord.modifiers &= ~kModShift;
    }
    const char* name = XKeysymToString(chord.keysym);
    chord.name = name != nullptr ? name : "?";
    return chord;
}

void SampleTarget::OnChord(XKeyEvent& event) {
    const KeyChord chord = ChordOf(event);
    if (IsModifierKeysym(static_cast<std::uint32_t>(KeysymOf(event, false)))) {
        return;
    }
    Log("chord " + DescribeChord(chord));
    const auto is = [&chord](const KeyChord& wanted) {
        return wanted.keysym == chord.keysym && wanted.modifiers == chord.modifiers;
    };
    // Both watches see every chord; the first key wins when both complete.
    const bool first = m_firstKey.Feed(is);
    const bool next = m_nextKey.Feed(is);
    if (!first && !next) {
        return;
    }
    if (m_options.reactDelayMs == 0) {
        ApplyKey(first);
    } else {
        m_pending.emplace_back(Clock::now() + std::chrono::milliseconds(m_options.reactDelayMs),
                               first);
    }
}

void SampleTarget::ApplyKey(bool first) {
    const int before = m_layer;
    m_layer = sample_target::LayerAfterKey(m_options, m_layer, first, !first);
    if (m_layer == before) {
        return;
    }
    if (m_options.drawDelayMs == 0) {
        m_drawnLayer = m_layer;
        Draw();
    } else {
        m_drawDue = Clock::now() + std::chrono::milliseconds(m_options.drawDelayMs);
        m_drawPending = true;
    }
    SetTitle();
    // Done by the server before the log says so: tests read the title after that line.
    XSync(m_display, False);
    Log("layer " + std::to_string(m_layer + 1));
}

void SampleTarget::DrawHeldBackLayer() {
    m_drawPending = false;
    m_drawnLayer = m_layer;
    Draw();
    XSync(m_display, False);
    Log("drawn " + std::to_string(m_drawnLayer + 1));
}

int SampleTarget::Run() {
    const int fd = ConnectionNumber(m_display);
    for (;;) {
        // Layer changes that a slow target has held back until now.
        while (!m_pending.empty() && m_pending.front().first <= Clock::now()) {
            const bool first = m_pending.front().second;
            m_pending.pop_front();
            ApplyKey(first);
        }
        if (m_drawPending && m_drawDue <= Clock::now()) {
            DrawHeldBackLayer();
        }
        if (XPending(m_display) == 0) {
            int timeout = -1;
            std::vector<Clock::time_point> due;
            if (!m_pending.empty()) {
                due.push_back(m_pending.front().first);
            }
            if (m_drawPending) {
                due.push_back(m_drawDue);
            }
            if (!due.empty()) {
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                    *std::min_element(due.begin(), due.end()) - Clock::now());
                timeout = static_cast<int>(std::max<long long>(0, wait.count() + 1));
            }
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, timeout);
            continue;
        }
        XEvent event;
        XNextEvent(m_display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) {
                Draw();
                if (!m_ready) {
                    XSync(m_display, False);
                    char line[64];
                    std::snprintf(line, sizeof line, "ready 0x%lx", m_window);
                    Log(line);
                    m_ready = true;
                }
            }
            break;
        case ButtonPress:
            // Without a window manager nobody else hands us the focus.
            XSetInputFocus(m_display, m_window, RevertToParent, event.xbutton.time);
            break;
        case KeyPress:
        case KeyRelease: {
            const KeySym key = KeysymOf(event.xkey, false);
            const char* name = XKeysymToString(key);
            // Held modifiers change what a key means to an application (Shift+Page Down).
            const unsigned modifiers = event.xkey.state & kModifierMasks;
            char held[32] = "";
            if (modifiers != 0) {
                std::snprintf(held, sizeof held, " mods 0x%x", modifiers);
            }
            Log(std::string(event.type == KeyPress ? "press " : "release ") +
                (name != nullptr ? name : "?") + (event.xkey.send_event ? " synthetic" : " real") +
                held);
            if (event.type == KeyPress) {
                OnChord(event.xkey);
            }
            break;
        }
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_deleteWindow) {
                XFreeGC(m_display, m_gc);
                XDestroyWindow(m_display, m_window);
                return 0;
            }
            break;
        default:
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    sample_target::Options options;
    sample_target::LogFile log;
    if (const int status = sample_target::StartUp(
            argc, argv, kUsage,
            [](const std::string& arg, Options& o) {
                if (arg == "--argb") {
                    o.argb = true;
                    return true;
                }
                if (arg != "--no-net-wm-name") {
                    return false;
                }
                o.netWmName = false;
                return true;
            },
            options, log);
        status >= 0) {
        return status;
    }
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "sample-target: cannot open display \"%s\"\n", XDisplayName(nullptr));
        return 1;
    }
    SampleTarget target(display.get(), options, log.get());
    if (!target.SetKeys(options.firstKey, options.nextKey)) {
        std::fprintf(stderr, "sample-target: %s or %s is no key description\n",
                     options.firstKey.c_str(), options.nextKey.c_str());
        return 2;
    }
    if (!target.Create()) {
        std::fprintf(stderr, "sample-target: cannot create the window\n");
        return 1;
    }
    return target.Run();
}
