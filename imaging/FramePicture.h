// What a grabbed frame shows, kept beyond the next grab so that later frames can be compared
// with it: the bytes of each row that hold pixels (without row padding), the pixel format and the
// colour table. Two frames show the same picture when every pixel is the same; the byte of a
// 32-bit pixel that carries no colour, and the bits past a row's last pixel, are kept but never
// compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/ScreenBitmap.h"

class FramePicture {
public:
    FramePicture() = default;
    FramePicture(const FramePicture& other);
    FramePicture& operator=(const FramePicture& other);
    FramePicture(FramePicture&&) noexcept = default;
    FramePicture& operator=(FramePicture&&) noexcept = default;

    // A copy of what the frame shows. Empty when the memory for it cannot be had: such a
    // picture equals no other.
    static FramePicture Of(const ScreenBitmap& frame);
    // Makes this picture a copy of what the frame shows, in the memory it already holds where
    // that is large enough: a run keeps one picture and fills it again at every frame. False,
    // and empty, when the memory cannot be had.
    bool Assign(const ScreenBitmap& frame);
    // Assign in one pass that also tells whether the frame showed this picture already
    // (Shows(frame) before the call): rows are compared as they are copied, and only rows that
    // differ are written. False, and empty, when the memory cannot be had.
    bool Update(const ScreenBitmap& frame, bool& showedIt);

    bool Empty() const { return m_size == 0; }
    bool operator==(const FramePicture& other) const;
    // Whether the frame shows this picture: Of(frame) == *this, without copying the frame.
    bool Shows(const ScreenBitmap& frame) const;

private:
    bool SameFormat(const ScreenBitmap& frame) const;
    bool Reserve(std::size_t size);
    void Clear();

    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    std::uint32_t m_masks[3] = {0, 0, 0};
    std::vector<RgbQuad> m_colours;
    // Rows of m_rowBytes, top first; the memory is m_capacity bytes and not set beyond m_size.
    std::unique_ptr<std::uint8_t[]> m_pixels;
    std::size_t m_capacity = 0;
    std::size_t m_size = 0;
    std::size_t m_rowBytes = 0;
};
