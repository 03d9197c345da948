// Bytes written by pointer into memory that is not cleared first: a coder's output, where
// std::vector's zero-filling and copying as it grows cost as much as the coding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class ByteBuffer {
public:
    ByteBuffer() = default;
    // Room for capacity bytes; more is found when needed. Throws std::bad_alloc.
    explicit ByteBuffer(std::size_t capacity)
        : m_data(new std::uint8_t[capacity]), m_capacity(capacity) {}

    const std::uint8_t* Data() const { return m_data.get(); }
    std::size_t Size() const { return m_size; }

    // Where bytes may go: room for at least `room` bytes past the current end, which Commit
    // then counts as written. Throws std::bad_alloc.
    std::uint8_t* Room(std::size_t room) {
        if (m_capacity - m_size < room) {
            const std::size_t capacity = m_size + room + m_capacity / 2;
            std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[capacity]);
            if (m_size > 0) {
                std::memcpy(grown.get(), m_data.get(), m_size);
            }
            m_data = std::move(grown);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void Commit(std::size_t bytes) { m_size += bytes; }

    // Empties the buffer, keeping its memory if that holds capacity bytes; returns where they
    // go. Throws std::bad_alloc.
    std::uint8_t* Reset(std::size_t capacity) {
        m_size = 0;
        if (m_capacity < capacity) {
            m_data.reset();
            m_capacity = 0;
            m_data.reset(new std::uint8_t[capacity]);
            m_capacity = capacity;
        }
        return m_data.get();
    }

    void Append(const std::uint8_t* bytes, std::size_t size) {
        std::memcpy(Room(size), bytes, size);
        Commit(size);
    }

private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
