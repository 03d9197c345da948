// A wl_buffer in shared memory that the compositor writes a screencopy into; kept from frame
// to frame while the format and size stay the same.
#pragma once

#include <cstddef>
#include <cstdint>

struct wl_buffer;
struct wl_shm;

class WaylandShmBuffer {
public:
    WaylandShmBuffer() = default;
    ~WaylandShmBuffer();
    WaylandShmBuffer(const WaylandShmBuffer&) = delete;
    WaylandShmBuffer& operator=(const WaylandShmBuffer&) = delete;

    // Makes the buffer fit; keeps the present one when it does already. False when the memory
    // could not be had.
    bool Fit(wl_shm* shm, std::uint32_t format, int width, int height, int stride);
    wl_buffer* Buffer() const { return m_buffer; }
    const std::uint8_t* Data() const { return m_data; }
    std::uint8_t* Data() { return m_data; }

private:
    void Release();

    wl_buffer* m_buffer = nullptr;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::uint32_t m_format = 0;
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
};
