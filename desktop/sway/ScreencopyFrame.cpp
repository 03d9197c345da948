/*
 * Follows one screen capture through the compositor's events, which arrive while the caller
 * dispatches the Wayland connection. The constructor sends the request; the caller waits for
 * FormatKnown, passes Copy a buffer of the announced format and size, then waits for Ready or
 * Failed. Each object serves a single capture.
 */
#include "desktop/sway/ScreencopyFrame.h"

#include <wayland-client.h>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

ScreencopyFrame::ScreencopyFrame(zwlr_screencopy_manager_v1* manager, wl_output* output, int x,
                                 int y, int w, int h) {
    m_frame = zwlr_screencopy_manager_v1_capture_output_region(manager, 0, output, x, y, w, h);
    if (m_frame == nullptr) {
        m_state = State::Failed;
        return;
    }
    // Static because libwayland keeps the pointer, not a copy. The entries must follow the
    // protocol's event order.
    static const zwlr_screencopy_frame_v1_listener listener = {
        OnBuffer, OnFlags, OnReady, OnFailed, OnDamage, OnDmabuf, OnBufferDone};
    zwlr_screencopy_frame_v1_add_listener(m_frame, &listener, this);
}

ScreencopyFrame::~ScreencopyFrame() {
    if (m_frame != nullptr) {
        zwlr_screencopy_frame_v1_destroy(m_frame);
    }
}

// Call only in FormatKnown. The state stays there until OnReady or OnFailed arrives.
void ScreencopyFrame::Copy(wl_buffer* buffer, bool withDamage) {
    if (withDamage) {
        zwlr_screencopy_frame_v1_copy_with_damage(m_frame, buffer);
    } else {
        zwlr_screencopy_frame_v1_copy(m_frame, buffer);
    }
}

void ScreencopyFrame::OnBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format,
                               std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
    auto* self = static_cast<ScreencopyFrame*>(data);
    self->m_shmOffered = true;
    self->m_format = format;
    self->m_width = static_cast<int>(width);
    self->m_height = static_cast<int>(height);
    self->m_stride = static_cast<int>(stride);
    // Version 1 and 2 compositors send no buffer_done: this one event is all there is.
    if (zwlr_screencopy_frame_v1_get_version(frame) < 3) {
        self->m_state = State::FormatKnown;
    }
}

void ScreencopyFrame::OnBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    auto* self = static_cast<ScreencopyFrame*>(data);
    // Only shm buffers are handled, so an offer of dmabuf alone ends as Failed.
    self->m_state = self->m_shmOffered ? State::FormatKnown : State::Failed;
}

void ScreencopyFrame::OnFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
    static_cast<ScreencopyFrame*>(data)->m_yInverted =
        (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}

void ScreencopyFrame::OnReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                              std::uint32_t) {
    static_cast<ScreencopyFrame*>(data)->m_state = State::Ready;
}

void ScreencopyFrame::OnFailed(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<ScreencopyFrame*>(data)->m_state = State::Failed;
}
