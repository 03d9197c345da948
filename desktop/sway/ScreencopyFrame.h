// One wlr-screencopy frame of a region of an output: the compositor first says which buffer it
// wants, then, once asked to copy, fills it on its next repaint (with damage: on the first
// repaint that changes something) and says ready or failed.
#pragma once

#include <cstdint>

struct zwlr_screencopy_frame_v1;
struct zwlr_screencopy_manager_v1;
struct wl_output;
struct wl_buffer;

class ScreencopyFrame {
public:
    enum class State { WaitingForFormat, FormatKnown, Ready, Failed };

    // Asks for the region (x, y, w, h in the output's layout units, from its top-left corner).
    ScreencopyFrame(zwlr_screencopy_manager_v1* manager, wl_output* output, int x, int y, int w,
                    int h);
    ~ScreencopyFrame();
    ScreencopyFrame(const ScreencopyFrame&) = delete;
    ScreencopyFrame& operator=(const ScreencopyFrame&) = delete;

    State GetState() const { return m_state; }
    // The shm buffer the compositor asked for, once the state is past WaitingForFormat.
    std::uint32_t Format() const { return m_format; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    // Rows come bottom first.
    bool YInverted() const { return m_yInverted; }

    // Copies into the buffer now, or on the first repaint that changes the output.
    void Copy(wl_buffer* buffer, bool withDamage);

private:
    static void OnBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format,
                         std::uint32_t width, std::uint32_t height, std::uint32_t stride);
    static void OnFlags(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t flags);
    static void OnReady(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t, std::uint32_t,
                        std::uint32_t);
    static void OnFailed(void* data, zwlr_screencopy_frame_v1* frame);
    static void OnDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                         std::uint32_t, std::uint32_t) {}
    static void OnDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                         std::uint32_t) {}
    static void OnBufferDone(void* data, zwlr_screencopy_frame_v1* frame);

    zwlr_screencopy_frame_v1* m_frame = nullptr;
    State m_state = State::WaitingForFormat;
    bool m_shmOffered = false;
    std::uint32_t m_format = 0;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    bool m_yInverted = false;
};
