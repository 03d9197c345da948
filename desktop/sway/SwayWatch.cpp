#include "desktop/sway/SwayWatch.h"

#include <algorithm>
#include <poll.h>
#include <wayland-client.h>

#include <nlohmann/json.hpp>

#include "desktop/sway/WaylandScreenGrabber.h"

SwayWatch::SwayWatch(std::int64_t view, int outerX, int outerY, WindowChanged changed)
    : m_view(view), m_outerX(outerX), m_outerY(outerY), m_changed(std::move(changed)) {}

SwayWatch::~SwayWatch() {
    // The pumps first, so that nothing reads a connection while it goes.
    m_ipcPump.reset();
    m_waylandPump.reset();
    m_frame.reset();
}

bool SwayWatch::Open(const std::string& socketPath, const WatchArea& area, const EventPump& pump) {
    std::string error;
    if (!m_ipc.Connect(socketPath, error) || !m_ipc.Subscribe("[\"window\"]") ||
        !m_wayland.Open(error)) {
        return false;
    }
    m_area = area;
    AdvanceFrame();
    m_ipcPump = pump(m_ipc.Fd(), [this] { Pump(); });
    m_waylandPump = pump(wl_display_get_fd(m_wayland.Display()), [this] { Pump(); });
    return true;
}

void SwayWatch::SetArea(const WatchArea& area) {
    if (area == m_area) {
        return;
    }
    m_area = area;
    m_firstCopy = true;
    AdvanceFrame();
}

// Takes in what the compositor and sway have already sent; says whether anything changed
// instead of reporting it, as the watch's contract asks.
bool SwayWatch::Flush() {
    m_wayland.Roundtrip();
    ReadIpc();
    ReadWayland();
    const bool changed = m_pending;
    m_pending = false;
    return changed;
}

// The next frame of the area: asked for now, copied once its buffer is known, reported once
// the compositor repainted something.
void SwayWatch::AdvanceFrame() {
    m_frame.reset();
    m_copying = false;
    const int x = m_outerX + m_area.x;
    const int y = m_outerY + m_area.y;
    const WaylandOutput* output =
        OutputForRect(m_wayland.Outputs(), x, y, std::max(1, m_area.w), std::max(1, m_area.h));
    if (output == nullptr || m_area.w < 1 || m_area.h < 1) {
        return; // nothing on screen to watch: titles alone
    }
    const int left = std::max(x, output->x);
    const int top = std::max(y, output->y);
    const int right = std::min(x + m_area.w, output->x + output->LogicalWidth());
    const int bottom = std::min(y + m_area.h, output->y + output->LogicalHeight());
    if (right <= left || bottom <= top) {
        return;
    }
    m_frame =
        std::make_unique<ScreencopyFrame>(m_wayland.Screencopy(), output->output, left - output->x,
                                          top - output->y, right - left, bottom - top);
    wl_display_flush(m_wayland.Display());
}

void SwayWatch::ReadWayland() {
    wl_display* display = m_wayland.Display();
    while (wl_display_prepare_read(display) != 0) {
        wl_display_dispatch_pending(display);
    }
    wl_display_flush(display);
    pollfd ready{wl_display_get_fd(display), POLLIN, 0};
    if (poll(&ready, 1, 0) > 0) {
        wl_display_read_events(display);
    } else {
        wl_display_cancel_read(display);
    }
    wl_display_dispatch_pending(display);

    using State = ScreencopyFrame::State;
    // A frame that fails is not asked for again, so that a compositor that refuses does not
    // keep the loop busy: titles still count.
    if (m_frame) {
        switch (m_frame->GetState()) {
        case State::WaitingForFormat:
            return;
        case State::FormatKnown:
            if (m_copying) {
                return;
            }
            if (!m_buffer.Fit(m_wayland.Shm(), m_frame->Format(), m_frame->Width(),
                              m_frame->Height(), m_frame->Stride())) {
                m_frame.reset();
                return;
            }
            m_frame->Copy(m_buffer.Buffer(), !m_firstCopy);
            m_copying = true;
            wl_display_flush(display);
            return;
        case State::Ready:
            if (!m_firstCopy) {
                m_pending = true;
            }
            m_firstCopy = false;
            AdvanceFrame();
            return;
        case State::Failed:
            m_frame.reset();
            return;
        }
    }
}

void SwayWatch::ReadIpc() {
    while (const std::optional<SwayIpcMessage> message = m_ipc.Poll()) {
        const nlohmann::json event = nlohmann::json::parse(message->payload, nullptr, false);
        if (event.is_discarded() || !event.is_object()) {
            continue;
        }
        const auto container = event.find("container");
        if (container == event.end() || !container->is_object() ||
            container->value("id", std::int64_t{-1}) != m_view) {
            continue;
        }
        const std::string change = event.value("change", "");
        if (change == "title" || change == "close") {
            m_pending = true;
        }
    }
}

void SwayWatch::Pump() {
    ReadIpc();
    ReadWayland();
    if (m_pending) {
        m_pending = false;
        m_changed();
    }
}
