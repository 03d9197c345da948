/*
 * Keeps one memfd-backed pixel buffer mapped here and shared with the compositor, replaced by Fit
 * only when the format or a dimension changes.
 */
#include "desktop/sway/WaylandShmBuffer.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

WaylandShmBuffer::~WaylandShmBuffer() {
    Release();
}

void WaylandShmBuffer::Release() {
    // The wl_buffer goes before the mapping; m_size must still hold the mapped length for munmap.
    if (m_buffer != nullptr) {
        wl_buffer_destroy(m_buffer);
        m_buffer = nullptr;
    }
    if (m_data != nullptr) {
        munmap(m_data, m_size);
        m_data = nullptr;
    }
    m_size = 0;
}

bool WaylandShmBuffer::Fit(wl_shm* shm, std::uint32_t format, int width, int height, int stride) {
    if (m_buffer != nullptr && format == m_format && width == m_width && height == m_height &&
        stride == m_stride) {
        return true;
    }
    Release();
    // Four bytes a pixel: a width of 1920 needs a stride of at least 7680.
    if (width <= 0 || height <= 0 || stride < width * 4) {
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("layercopier-grab", MFD_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    void* data = MAP_FAILED;
    // A new memfd is empty, and touching mapped pages past its end would raise SIGBUS.
    if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
        data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (data == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    m_buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
    // The buffer keeps the pool's memory alive, and the mapping outlasts the descriptor.
    wl_shm_pool_destroy(pool);
    close(fd);
    m_data = static_cast<std::uint8_t*>(data);
    m_size = size;
    m_format = format;
    m_width = width;
    m_height = height;
    m_stride = stride;
    return m_buffer != nullptr;
}
