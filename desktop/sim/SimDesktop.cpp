/*
 * Keeps windows as records with pixel arrays and plays the system's part on them: a posted key
 * runs the window's onKey, and a grab converts pixels into one shared buffer at the chosen depth.
 * SetTitle and Fill go through Changed, which marks the window's watches at once and reports to
 * them later through the schedule. Closing a window only clears its alive flag; the record stays
 * readable, while keys, grabs and listings treat the window as gone. Our own windows live in a
 * second map, which titles and grabs look in first.
 */
#include "desktop/sim/SimDesktop.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/Keys.h"
#include "desktop/GrabBuffer.h"

// Reports every change of its window that SetTitle and Fill make.
class SimDesktop::Watch : public IWindowWatch {
public:
    Watch(SimDesktop& desktop, WindowId window, WindowChanged changed)
        : m_desktop(desktop), m_window(window), m_changed(std::move(changed)) {
        // The desktop holds a bare pointer, which the destructor takes out again; the desktop must
        // therefore outlive its watches.
        m_desktop.m_watches.push_back(this);
    }
    ~Watch() override { std::erase(m_desktop.m_watches, this); }
    void SetArea(const WatchArea&) override {}
    // A change is on its way from the moment it is made until the loop reports it.
    bool Flush() override { return std::exchange(m_pending, false); }

    WindowId Window() const { return m_window; }
    void Changed() { m_pending = true; }
    // Reports the change, unless a flush took it first.
    void Report() {
        // The mark is cleared before the callback runs, so a change made inside it is marked anew.
        // Two changes before the loop runs give one report: the second call finds the mark
        // cleared.
        if (std::exchange(m_pending, false)) {
            m_changed();
        }
    }

private:
    SimDesktop& m_desktop;
    WindowId m_window;
    WindowChanged m_changed;
    bool m_pending = false;
};

SimDesktop::SimDesktop() = default;
SimDesktop::~SimDesktop() = default;

WindowId SimDesktop::AddWindow(const std::string& title, int width, int height,
                               std::uint32_t colour) {
    const WindowId id = NewWindowId();
    SimWindow& window = m_windows[id];
    window.title = title;
    window.width = width;
    window.height = height;
    window.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    return id;
}

std::string SimWindow::SentKeys() const {
    return DescribeKeys(keys);
}

// The remainder is taken before the base is added, so the result stays between 0x101010 and
// 0xFFFFFE: layer 0 gives 0x101010, layer 1 gives 0x3F2D1B.
std::uint32_t SimDesktop::LayerColour(int layer) {
    // Distinct, easily told apart colours; none is black, which is what off-window parts read.
    return 0x101010u + static_cast<std::uint32_t>(layer) * 0x2F1D0Bu % 0xEFEFEFu;
}

WindowId SimDesktop::AddLayeredWindow(const std::vector<std::string>& titles, int width, int height,
                                      int drawDelayMs) {
    const WindowId id =
        AddWindow(titles.empty() ? "" : titles.front(), width, height, LayerColour(0));
    // The position must outlive this call, and copies of the handler must step the same one, hence
    // the shared pointer.
    auto layer = std::make_shared<int>(0);
    Window(id).onKey = [this, id, titles, layer, drawDelayMs](SimWindow&, const KeyChord& key) {
        if (titles.empty()) {
            return;
        }
        // Home with a modifier moves on like any other chord. With three titles the layers run 0,
        // 1, 2 and stay at 2, where a key still sets the title and fills again, so watches hear of
        // it.
        if (key.keysym == 0xff50 && key.modifiers == 0) { // Home
            *layer = 0;
        } else if (*layer + 1 < static_cast<int>(titles.size())) {
            ++*layer;
        }
        SetTitle(id, titles[static_cast<size_t>(*layer)]);
        const std::uint32_t colour = LayerColour(*layer);
        if (drawDelayMs == 0) {
            Fill(id, colour);
        } else {
            // The colour is fixed now, not when the action runs: two quick keys draw both layers
            // in turn.
            Later(drawDelayMs, [this, id, colour] { Fill(id, colour); });
        }
    };
    return id;
}

// Finds closed windows too, and throws for an id that AddWindow did not give. The reference stays
// good while windows are added, since a map does not move its elements.
SimWindow& SimDesktop::Window(WindowId id) {
    const auto it = m_windows.find(id);
    if (it == m_windows.end()) {
        throw std::out_of_range("no such sim window");
    }
    return it->second;
}

void SimDesktop::CloseWindow(WindowId id) {
    // The record is kept, so that a Fill already scheduled for the window does not throw.
    Window(id).alive = false;
    if (m_foreground == id) {
        m_foreground = kNoWindow;
    }
}

void SimDesktop::SetForeground(WindowId id) {
    m_foreground = id;
    // Ids outside m_windows, such as kNoWindow, leave the last foreign window as it was.
    if (m_windows.count(id) != 0) {
        m_lastForeign = id;
    }
}

bool SimDesktop::PickDrag(PickedDrag& drag, std::string& error) {
    // Without a script the error stays untouched, which tells a cancelled pick from one that could
    // not begin.
    return m_pickScript && m_pickScript(drag, error);
}

namespace {
// Marks its outline as hidden when let go. It keeps an index because the vector may move its
// elements as it grows; entries are not removed, so the index stays right. Sharing the vector lets
// a hold outlive the desktop.
class SimOutlineHold : public IOutline {
public:
    SimOutlineHold(std::shared_ptr<std::vector<SimOutline>> outlines, std::size_t index)
        : m_outlines(std::move(outlines)), m_index(index) {}
    ~SimOutlineHold() override { (*m_outlines)[m_index].shown = false; }

private:
    std::shared_ptr<std::vector<SimOutline>> m_outlines;
    std::size_t m_index;
};
} // namespace

std::unique_ptr<IOutline> SimDesktop::ShowOutline(WindowId window, int x, int y, int w, int h) {
    const auto it = m_windows.find(window);
    if (it == m_windows.end() || !it->second.alive) {
        return nullptr;
    }
    m_outlines->push_back({window, x, y, w, h, true});
    return std::make_unique<SimOutlineHold>(m_outlines, m_outlines->size() - 1);
}

WindowId SimDesktop::GetLastForeignWindow() {
    const auto it = m_windows.find(m_lastForeign);
    // A closed window gives kNoWindow, not the foreign window before it, as only one is
    // remembered.
    return it != m_windows.end() && it->second.alive ? m_lastForeign : kNoWindow;
}

bool SimDesktop::ListWindows(std::vector<ListedWindow>& windows, std::string& error) {
    (void)error;
    windows.clear();
    for (const auto& [id, window] : m_windows) {
        if (window.alive) {
            windows.push_back({id, Rect{0, 0, window.width, window.height}, window.title});
        }
    }
    return true;
}

bool SimDesktop::ActivateWindow(WindowId window, std::string& error) {
    const auto it = m_windows.find(window);
    if (it == m_windows.end() || !it->second.alive) {
        error = kTargetGoneError;
        return false;
    }
    // Unlike Activate, this also makes the window the last foreign one.
    SetForeground(window);
    return true;
}

void SimDesktop::SetTitle(WindowId id, const std::string& title) {
    Window(id).title = title;
    Changed(id);
}

void SimDesktop::Fill(WindowId id, std::uint32_t colour) {
    SimWindow& window = Window(id);
    std::fill(window.pixels.begin(), window.pixels.end(), colour);
    Changed(id);
}

void SimDesktop::Changed(WindowId id) {
    // Marked at once, so that a Flush before the loop's turn already finds the change.
    for (Watch* watch : m_watches) {
        if (watch->Window() == id) {
            watch->Changed();
        }
    }
    // Later, from the loop: a real window's change reaches us as an event, never inside a call.
    Later(0, [this, id] {
        const std::vector<Watch*> watches = m_watches; // a report may end a watch
        for (Watch* watch : watches) {
            if (watch->Window() == id &&
                std::find(m_watches.begin(), m_watches.end(), watch) != m_watches.end()) {
                watch->Report();
            }
        }
    });
}

std::unique_ptr<IWindowWatch> SimDesktop::WatchWindow(WindowId window, const WatchArea&,
                                                      WindowChanged changed) {
    const auto it = m_windows.find(window);
    if (!m_watchable || it == m_windows.end() || !it->second.alive) {
        return nullptr;
    }
    return std::make_unique<Watch>(*this, window, std::move(changed));
}

std::string SimDesktop::GetWindowText(WindowId window) {
    const auto own = m_own.find(window);
    if (own != m_own.end()) {
        return own->second.title();
    }
    const auto it = m_windows.find(window);
    return it != m_windows.end() && it->second.alive ? it->second.title : std::string();
}

bool SimDesktop::PostKey(WindowId window, const KeyChord& key, std::string& error) {
    const auto it = m_windows.find(window);
    if (it == m_windows.end() || !it->second.alive) {
        error = kTargetGoneError;
        return false;
    }
    // A refused chord is neither recorded nor passed to onKey, and keyFailure wins before
    // refuseKey is asked.
    if (!it->second.keyFailure.empty()) {
        error = it->second.keyFailure;
        return false;
    }
    if (it->second.refuseKey) {
        error = it->second.refuseKey(key);
        if (!error.empty()) {
            return false;
        }
    }
    // Recorded before onKey runs, so the handler finds this chord as the last of keys.
    it->second.keys.push_back(key);
    if (it->second.onKey) {
        it->second.onKey(it->second, key);
    }
    return true;
}

bool SimDesktop::IsOwnWindow(WindowId window) {
    return window != kNoWindow && m_own.count(window) != 0;
}

bool SimDesktop::GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                                  std::string& error) {
    // Counted before any check, so failed grabs count too.
    ++m_grabs;
    if (!m_grabFailure.empty()) {
        error = m_grabFailure;
        return false;
    }
    // One of our own dialogs can be grabbed too: a plain grey face.
    SimWindow dialogFace;
    const auto own = m_own.find(window);
    if (own != m_own.end() && own->second.rect) {
        const Rect rect = own->second.rect();
        dialogFace.width = rect.Width();
        dialogFace.height = rect.Height();
        dialogFace.pixels.assign(static_cast<size_t>(rect.Width() * rect.Height()), 0xC0C0C0);
    }
    const auto it = m_windows.find(window);
    const bool isDialog = dialogFace.width > 0;
    // A dialog's id need not be in m_windows, so the iterator is tested, and read below, only when
    // no dialog face was made.
    if (!isDialog && (it == m_windows.end() || !it->second.alive)) {
        error = kTargetGoneError;
        return false;
    }
    const SimWindow& source = isDialog ? dialogFace : it->second;
    const int bytesPerPixel = m_depth / 8;
    std::ptrdiff_t stride = 0;
    if (!SizeGrabBuffer(m_grabBuffer, w, h, m_depth, stride, error)) {
        return false;
    }
    // Also clears what the loop does not write: the fourth byte at depth 32 and any bytes of a row
    // beyond its pixels.
    std::fill(m_grabBuffer.begin(), m_grabBuffer.end(), std::uint8_t{0});
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const int sx = x + col;
            const int sy = y + row;
            std::uint32_t rgb = 0; // outside the window: black
            if (sx >= 0 && sy >= 0 && sx < source.width && sy < source.height) {
                // Rows lie one after another: in a window 640 wide, column 3 of row 2 is element 2
                // * 640 + 3 = 1283.
                rgb = source.pixels[static_cast<size_t>(sy) * static_cast<size_t>(source.width) +
                                    static_cast<size_t>(sx)];
            }
            const std::uint8_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            std::uint8_t* p = m_grabBuffer.data() + row * stride + col * bytesPerPixel;
            if (m_depth == 32 || m_depth == 24) {
                p[0] = b;
                p[1] = g;
                p[2] = r;
            } else if (m_depth == 16) {
                // Drops the low bits of each channel: red 0xFF, green 0x80, blue 0 give 0xF800 |
                // 0x0400 = 0xFC00, stored low byte first as 00 FC.
                const std::uint16_t v =
                    static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                p[0] = v & 0xFF;
                p[1] = v >> 8;
            } else { // 8: a 3-3-2 palette
                // Red takes the top three bits, green the next three, blue the last two: 0xC0C0C0
                // gives 0xC0 | 0x18 | 0x03 = 0xDB.
                p[0] = static_cast<std::uint8_t>((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6));
            }
        }
    }
    frame = ScreenBitmap{};
    frame.width = w;
    frame.height = h;
    frame.bitsPerPixel = m_depth;
    // The frame borrows the shared buffer, so its pixels hold only until the next grab.
    frame.pixels = m_grabBuffer.data();
    frame.stride = stride;
    if (m_depth == 16) {
        frame.redMask = 0xF800;
        frame.greenMask = 0x07E0;
        frame.blueMask = 0x001F;
    }
    if (m_depth == 8) {
        frame.colours.resize(256);
        for (int i = 0; i < 256; ++i) {
            // Undoes the 3-3-2 packing, blue first. Index 0xDB comes back as blue 0xFF, green 0xD8
            // and red 0xD8, so grabbed colours are near the window's own, not equal to them.
            frame.colours[static_cast<size_t>(i)] = {
                static_cast<std::uint8_t>((i & 0x03) * 0x55),
                static_cast<std::uint8_t>(((i >> 2) & 0x07) * 0x24),
                static_cast<std::uint8_t>(((i >> 5) & 0x07) * 0x24), 0};
        }
    }
    return true;
}

void SimDesktop::Later(std::int64_t ms, std::function<void()> action) {
    // Without a schedule the action is dropped, yet a watch marked by Changed stays marked, and
    // its Flush still tells of the change.
    if (m_schedule) {
        m_schedule(ms, std::move(action));
    }
}
