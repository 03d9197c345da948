/*
 * Keeps a whole desktop in memory: windows with titles and pixel arrays, dialogs, message boxes,
 * and a clock that moves when Advance is called. Timers and queued actions share one ordering
 * counter, so Advance can replay both as a single event loop. SetTitle and Fill change a window,
 * mark its watches as pending and queue the report, which therefore reaches the callback during a
 * later Advance. Foreign windows, dialogs and message boxes compete for the one foreground id.
 * Watches register themselves with the platform by raw pointer, so the platform must outlive them.
 */
#include "desktop/sim/SimPlatform.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/Keys.h"
#include "desktop/GrabBuffer.h"
#include "ui/sim/SimDialogPeer.h"

// Reports every change of its window that SetTitle and Fill make.
class SimPlatform::Watch : public IWindowWatch {
public:
    // The list holds this object's own address, which the destructor takes out again, so a watch
    // must stay where it was built.
    Watch(SimPlatform& platform, WindowId window, WindowChanged changed)
        : m_platform(platform), m_window(window), m_changed(std::move(changed)) {
        m_platform.m_watches.push_back(this);
    }
    ~Watch() override { std::erase(m_platform.m_watches, this); }
    // The area is ignored: a change anywhere in the window counts, the title included.
    void SetArea(const WatchArea&) override {}
    // A change is on its way from the moment it is made until the loop reports it.
    bool Flush() override { return std::exchange(m_pending, false); }

    WindowId Window() const { return m_window; }
    void Changed() { m_pending = true; }
    // Reports the change, unless a flush took it first.
    void Report() {
        // The flag is cleared before the callback runs, so a change made inside the callback is
        // pending again and gets its own report. SetTitle followed by Fill queues two actions, but
        // the first report clears the flag and the second finds nothing to do.
        if (std::exchange(m_pending, false)) {
            m_changed();
        }
    }

private:
    SimPlatform& m_platform;
    WindowId m_window;
    WindowChanged m_changed;
    bool m_pending = false;
};

SimPlatform::SimPlatform() = default;
SimPlatform::~SimPlatform() = default;

WindowId SimPlatform::AddWindow(const std::string& title, int width, int height,
                                std::uint32_t colour) {
    const WindowId id = NewId();
    SimWindow& window = m_windows[id];
    window.title = title;
    window.width = width;
    window.height = height;
    // The pixel count must stay width * height, as GrabWindowPixels checks coordinates against
    // those two fields and then indexes this array. Both factors are widened first so the product
    // is not computed in int.
    window.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), colour);
    return id;
}

std::string SimWindow::SentKeys() const {
    return DescribeKeys(keys);
}

std::uint32_t SimPlatform::LayerColour(int layer) {
    // Distinct, easily told apart colours; none is black, which is what off-window parts read.
    return 0x101010u + static_cast<std::uint32_t>(layer) * 0x2F1D0Bu % 0xEFEFEFu;
}

WindowId SimPlatform::AddLayeredWindow(const std::vector<std::string>& titles, int width,
                                       int height, int drawDelayMs) {
    const WindowId id =
        AddWindow(titles.empty() ? "" : titles.front(), width, height, LayerColour(0));
    // The position sits behind a shared pointer because the lambda is not mutable and could not
    // change a captured int; copies of the handler also share the one position.
    auto layer = std::make_shared<int>(0);
    Window(id).onKey = [this, id, titles, layer, drawDelayMs](SimWindow&, const KeyChord& key) {
        if (titles.empty()) {
            return;
        }
        // Home with a modifier, such as ctrl+Home, falls to the next branch and steps forward like
        // any other chord.
        if (key.keysym == 0xff50 && key.modifiers == 0) { // Home
            *layer = 0;
        } else if (*layer + 1 < static_cast<int>(titles.size())) {
            ++*layer;
        }
        // This runs even when the layer did not move, so a key on the last layer still counts as a
        // change for the watches.
        SetTitle(id, titles[static_cast<size_t>(*layer)]);
        const std::uint32_t colour = LayerColour(*layer);
        if (drawDelayMs == 0) {
            Fill(id, colour);
        } else {
            // The colour is captured by value, so quick keys draw one after another. With a delay
            // of 50 and keys at 0 and 20, the title shows layer 2 at 20, while the pixels turn to
            // layer 1 at 50 and to layer 2 at 70.
            After(drawDelayMs, [this, id, colour] { Fill(id, colour); });
        }
    };
    return id;
}

// Closed windows are still found here, since CloseWindow only marks them. The reference stays
// valid while other windows are added, as map entries do not move.
SimWindow& SimPlatform::Window(WindowId id) {
    const auto it = m_windows.find(id);
    if (it == m_windows.end()) {
        throw std::out_of_range("no such sim window");
    }
    return it->second;
}

// The entry stays in the map so a test can still read its keys and title. The other calls check
// alive and treat the window as gone. No other window takes over the foreground.
void SimPlatform::CloseWindow(WindowId id) {
    Window(id).alive = false;
    if (m_foreground == id) {
        m_foreground = kNoWindow;
    }
}

void SimPlatform::SetForeground(WindowId id) {
    m_foreground = id;
    // Only ids from the window table count as foreign. Dialogs and message boxes set m_foreground
    // directly, so the last foreign window is remembered while they are in front.
    if (m_windows.count(id) != 0) {
        m_lastForeign = id;
    }
}

bool SimPlatform::PickDrag(PickedDrag& drag, std::string& error) {
    return m_pickScript && m_pickScript(drag, error);
}

namespace {
// Keeps one outline marked as shown for as long as it lives. It holds an index rather than a
// reference because adding a later outline may move the vector's elements, and it shares ownership
// of the vector so the destructor still has something to write to.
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

std::unique_ptr<IOutline> SimPlatform::ShowOutline(WindowId window, int x, int y, int w, int h) {
    const auto it = m_windows.find(window);
    if (it == m_windows.end() || !it->second.alive) {
        return nullptr;
    }
    m_outlines->push_back({window, x, y, w, h, true});
    return std::make_unique<SimOutlineHold>(m_outlines, m_outlines->size() - 1);
}

WindowId SimPlatform::GetLastForeignWindow() {
    const auto it = m_windows.find(m_lastForeign);
    // If the remembered window has been closed the answer is none; there is no fallback to the one
    // before it.
    return it != m_windows.end() && it->second.alive ? m_lastForeign : kNoWindow;
}

void SimPlatform::SetTitle(WindowId id, const std::string& title) {
    Window(id).title = title;
    Changed(id);
}

void SimPlatform::Fill(WindowId id, std::uint32_t colour) {
    SimWindow& window = Window(id);
    std::fill(window.pixels.begin(), window.pixels.end(), colour);
    Changed(id);
}

void SimPlatform::Changed(WindowId id) {
    // Marked at once, so that Flush can already see the change before the loop runs. A watch
    // created after this point is not pending and stays silent when the queued action comes round.
    for (Watch* watch : m_watches) {
        if (watch->Window() == id) {
            watch->Changed();
        }
    }
    // Later, from the loop: a real window's change reaches us as an event, never inside a call.
    After(0, [this, id] {
        const std::vector<Watch*> watches = m_watches; // a report may end a watch
        for (Watch* watch : watches) {
            if (watch->Window() == id &&
                std::find(m_watches.begin(), m_watches.end(), watch) != m_watches.end()) {
                watch->Report();
            }
        }
    });
}

std::unique_ptr<IWindowWatch> SimPlatform::WatchWindow(WindowId window, const WatchArea&,
                                                       WindowChanged changed) {
    const auto it = m_windows.find(window);
    if (!m_watchable || it == m_windows.end() || !it->second.alive) {
        return nullptr;
    }
    return std::make_unique<Watch>(*this, window, std::move(changed));
}

std::string SimPlatform::GetWindowText(WindowId window) {
    // Open dialogs are asked first, then the window table. A message box is in neither, so its id
    // gives an empty text.
    for (const SimDialogPeer* peer : m_open) {
        if (peer->GetWindowId() == window) {
            return peer->GetCaption();
        }
    }
    const auto it = m_windows.find(window);
    return it != m_windows.end() && it->second.alive ? it->second.title : std::string();
}

// A chord is recorded only after the gone, keyFailure and refuseKey checks have passed, so a
// refused chord never shows up in keys. The window need not be the foreground one.
bool SimPlatform::PostKey(WindowId window, const KeyChord& key, std::string& error) {
    const auto it = m_windows.find(window);
    if (it == m_windows.end() || !it->second.alive) {
        error = kTargetGoneError;
        return false;
    }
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
    // Recorded before the handler runs, so the handler finds its own chord as the last entry.
    it->second.keys.push_back(key);
    if (it->second.onKey) {
        it->second.onKey(it->second, key);
    }
    return true;
}

// Only open boxes and dialogs count: MessageBox and Closed take the id out of these lists, after
// which it is no longer ours.
bool SimPlatform::IsOwnWindow(WindowId window) {
    const auto isPeer = [window](const SimDialogPeer* peer) {
        return peer->GetWindowId() == window;
    };
    return window != kNoWindow &&
           (std::find(m_openBoxes.begin(), m_openBoxes.end(), window) != m_openBoxes.end() ||
            std::any_of(m_open.begin(), m_open.end(), isPeer));
}

bool SimPlatform::GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                                   std::string& error) {
    // Counted before any check, so failed grabs are part of GrabCount too.
    ++m_grabs;
    if (!m_grabFailure.empty()) {
        error = m_grabFailure;
        return false;
    }
    // One of our own dialogs can be grabbed too: a plain grey face.
    SimWindow dialogFace;
    for (const SimDialogPeer* peer : m_open) {
        if (peer->GetWindowId() == window) {
            const Rect rect = peer->GetWindowRect();
            dialogFace.width = rect.Width();
            dialogFace.height = rect.Height();
            dialogFace.pixels.assign(static_cast<size_t>(rect.Width() * rect.Height()), 0xC0C0C0);
        }
    }
    const auto it = m_windows.find(window);
    const bool isDialog = dialogFace.width > 0;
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
    // The buffer is reused between grabs, and the loop below does not write the fourth byte of a
    // 32-bit pixel or any padding at a row's end; without this, old bytes would remain there.
    std::fill(m_grabBuffer.begin(), m_grabBuffer.end(), std::uint8_t{0});
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const int sx = x + col;
            const int sy = y + row;
            std::uint32_t rgb = 0; // outside the window: black
            // The requested area may reach past the window on any side: with x = -1 the first
            // column is black and the second shows the window's column 0.
            if (sx >= 0 && sy >= 0 && sx < source.width && sy < source.height) {
                rgb = source.pixels[static_cast<size_t>(sy) * static_cast<size_t>(source.width) +
                                    static_cast<size_t>(sx)];
            }
            const std::uint8_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            std::uint8_t* p = m_grabBuffer.data() + row * stride + col * bytesPerPixel;
            if (m_depth == 32 || m_depth == 24) {
                // Blue comes first, which is 0x00RRGGBB in little-endian byte order.
                p[0] = b;
                p[1] = g;
                p[2] = r;
            } else if (m_depth == 16) {
                // Keeps the top 5, 6 and 5 bits: 0x808080 becomes 0x8410, stored low byte first as
                // 0x10, 0x84. The masks set on the frame below must match these shifts.
                const std::uint16_t v =
                    static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
                p[0] = v & 0xFF;
                p[1] = v >> 8;
            } else { // 8: a 3-3-2 palette
                // Red takes the top three bits, green the next three and blue the last two:
                // 0x808080 becomes index 0x92.
                p[0] = static_cast<std::uint8_t>((r & 0xE0) | ((g >> 3) & 0x1C) | (b >> 6));
            }
        }
    }
    // Starting from an empty frame keeps masks or a colour table from an earlier grab at another
    // depth out of this one.
    frame = ScreenBitmap{};
    frame.width = w;
    frame.height = h;
    frame.bitsPerPixel = m_depth;
    // The frame only points into the platform's buffer, so its pixels last until the next grab
    // overwrites them.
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
            // The inverse of the 3-3-2 packing, with blue first. Index 0x92 gives blue 2 * 0x55 =
            // 0xAA, and green and red 4 * 0x24 = 0x90, so a colour comes back only approximately.
            frame.colours[static_cast<size_t>(i)] = {
                static_cast<std::uint8_t>((i & 0x03) * 0x55),
                static_cast<std::uint8_t>(((i >> 2) & 0x07) * 0x24),
                static_cast<std::uint8_t>(((i >> 5) & 0x07) * 0x24), 0};
        }
    }
    return true;
}

std::unique_ptr<IDialogPeer> SimPlatform::CreateDialogPeer(CDialog& owner,
                                                           const DialogTemplate& dialog) {
    return std::make_unique<SimDialogPeer>(*this, owner, dialog);
}

void SimPlatform::MessageBox(const std::string& text, const std::string& caption,
                             MessageBoxIcon icon) {
    const WindowId foregroundBefore = m_foreground;
    const WindowId box = NewId();
    m_openBoxes.push_back(box);
    m_foreground = box;
    m_boxes.push_back({box, text, caption, icon});
    if (m_boxScript) {
        const SimMessageBox shown = m_boxes.back(); // a nested box may move the vector
        m_boxScript(shown);
    }
    // A nested box opens and closes within the outer box's script, so the last entry is this box
    // again.
    m_openBoxes.pop_back();
    // If the script moved the foreground elsewhere, that choice stands.
    if (m_foreground == box) {
        m_foreground = foregroundBefore;
    }
}

void SimPlatform::Advance(std::int64_t ms) {
    const std::int64_t end = m_now + ms;
    for (;;) {
        const auto earlier = [](const auto& a, const auto& b) {
            // The order breaks ties between equal due times: whatever was queued first runs first.
            // Both kinds draw it from one counter, so an action and a timer never tie.
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        };
        auto next = std::min_element(m_timers.begin(), m_timers.end(), earlier);
        const auto action = std::min_element(m_actions.begin(), m_actions.end(), earlier);
        if (action != m_actions.end() && action->due <= end &&
            (next == m_timers.end() || earlier(*action, *next))) {
            m_now = action->due;
            // Moved out and erased before the call, because the action may call After and grow the
            // vector, which would invalidate the iterator. What it adds still runs in this Advance
            // if due by the end.
            const std::function<void()> run = std::move(action->run);
            m_actions.erase(action);
            run();
            continue;
        }
        if (next == m_timers.end() || next->due > end) {
            break;
        }
        m_now = next->due;
        // Rescheduled, and the peer and id copied, before OnTimer, since the handler may start or
        // stop timers and invalidate the iterator. A timer of 40 started at 0 fires at 40 and 80
        // during Advance(100) and is next due at 120.
        next->due += next->period;
        next->order = m_timerOrder++;
        SimDialogPeer* peer = next->peer;
        const unsigned id = next->id;
        peer->Owner().OnTimer(id);
    }
    m_now = end;
}

void SimPlatform::After(std::int64_t ms, std::function<void()> action) {
    // Even with a delay of 0 nothing runs here; the action waits for the next Advance, and
    // Advance(0) is enough.
    m_actions.push_back({m_now + ms, m_timerOrder++, std::move(action)});
}

void SimPlatform::StartTimer(SimDialogPeer* peer, unsigned id, int period) {
    // One timer per peer and id: starting it again replaces the old one and begins a full new
    // period.
    StopTimer(peer, id);
    m_timers.push_back({peer, id, period, m_now + period, m_timerOrder++});
}

void SimPlatform::StopTimer(SimDialogPeer* peer, unsigned id) {
    std::erase_if(m_timers, [&](const Timer& t) { return t.peer == peer && t.id == id; });
}

// Timers hold the peer by raw pointer and Advance calls through it, so a peer's timers must be
// gone before the peer is.
void SimPlatform::StopTimers(SimDialogPeer* peer) {
    std::erase_if(m_timers, [&](const Timer& t) { return t.peer == peer; });
}

const SimPlatform::Timer* SimPlatform::FindTimer(const CWnd& window, unsigned id) const {
    for (const Timer& t : m_timers) {
        // Timers belong to peers, but callers know the dialog, so the owner's address is compared.
        // The returned pointer holds only until the timer list changes.
        if (&t.peer->Owner() == &window && t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

bool SimPlatform::TimerRunning(const CWnd& window, unsigned id) const {
    return FindTimer(window, id) != nullptr;
}

int SimPlatform::TimerPeriod(const CWnd& window, unsigned id) const {
    const Timer* t = FindTimer(window, id);
    return t != nullptr ? t->period : -1;
}

void SimPlatform::Opened(SimDialogPeer* peer) {
    m_open.push_back(peer);
    m_foreground = peer->GetWindowId();
}

void SimPlatform::Closed(SimDialogPeer* peer) {
    std::erase(m_open, peer);
    if (m_foreground == peer->GetWindowId()) {
        // The foreground passes to the most recently opened dialog that is left, or to none; it
        // does not return to a foreign window.
        m_foreground = m_open.empty() ? kNoWindow : m_open.back()->GetWindowId();
    }
}

void SimPlatform::RunScript(SimDialogPeer& peer) {
    if (m_script) {
        m_script(peer);
    }
}
