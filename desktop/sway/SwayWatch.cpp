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
    m_parts.clear();
}

bool SwayWatch::Open(const std::string& socketPath, const WatchArea& area, const EventPump& pump) {
    std::string error;
    if (!m_ipc.Connect(socketPath, error) || !m_ipc.Subscribe("[\"window\"]") ||
        !m_wayland.Open(error)) {
        return false;
    }
    m_area = area;
    WatchParts();
    m_ipcPump = pump(m_ipc.Fd(), [this] { Pump(); });
    m_waylandPump = pump(wl_display_get_fd(m_wayland.Display()), [this] { Pump(); });
    return true;
}

void SwayWatch::SetArea(const WatchArea& area) {
    if (area == m_area) {
        return;
    }
    m_area = area;
    WatchParts();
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

// A frame for each output the area lies on; none when it lies on no output (titles alone).
void SwayWatch::WatchParts() {
    m_parts.clear();
    if (m_area.w < 1 || m_area.h < 1) {
        return;
    }
    for (const OutputPart& on : OutputPartsOf(m_wayland.Outputs(), m_outerX + m_area.x,
                                              m_outerY + m_area.y, m_area.w, m_area.h)) {
        auto part = std::make_unique<Part>();
        part->output = on.output->output;
        part->x = on.x - on.output->x;
        part->y = on.y - on.output->y;
        part->w = on.w;
        part->h = on.h;
        AdvanceFrame(*part);
        m_parts.push_back(std::move(part));
    }
}

// The part's next frame: asked for now, copied once its buffer is known, reported once the
// compositor repainted something.
void SwayWatch::AdvanceFrame(Part& part) {
    part.frame.reset();
    part.copying = false;
    part.frame = std::make_unique<ScreencopyFrame>(m_wayland.Screencopy(), part.output, part.x,
                                                   part.y, part.w, part.h);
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
    for (const std::unique_ptr<Part>& part : m_parts) {
        ReadFrame(*part);
    }
}

void SwayWatch::ReadFrame(Part& part) {
    using State = ScreencopyFrame::State;
    // A frame that fails is not asked for again, so that a compositor that refuses does not
    // keep the loop busy: titles still count.
    if (!part.frame) {
        return;
    }
    switch (part.frame->GetState()) {
    case State::WaitingForFormat:
        return;
    case State::FormatKnown:
        if (part.copying) {
            return;
        }
        if (!part.buffer.Fit(m_wayland.Shm(), part.frame->Format(), part.frame->Width(),
                             part.frame->Height(), part.frame->Stride())) {
            part.frame.reset();
            return;
        }
        part.frame->Copy(part.buffer.Buffer(), !part.firstCopy);
        part.copying = true;
        wl_display_flush(m_wayland.Display());
        return;
    case State::Ready:
        if (!part.firstCopy) {
            m_pending = true;
        }
        part.firstCopy = false;
        AdvanceFrame(part);
        return;
    case State::Failed:
        part.frame.reset();
        return;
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
