// What a grabbed frame shows, kept beyond the next grab so that later frames can be compared
// with it: the pixels of each row (without row padding, or the byte of a 32-bit pixel that
// carries no colour), the pixel format and the colour table. Two frames show the same picture
// when every pixel is the same.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ScreenBitmap.h"

class FramePicture {
public:
    FramePicture() = default;
    // A copy of what the frame shows. Empty when the memory for it cannot be had: such a
    // picture equals no other.
    static FramePicture Of(const ScreenBitmap& frame);
    // Makes this picture a copy of what the frame shows, in the memory it already holds where
    // that is large enough: a run keeps one picture and fills it again at every frame. False,
    // and empty, when the memory cannot be had.
    bool Assign(const ScreenBitmap& frame);

    bool Empty() const { return m_pixels.empty(); }
    bool operator==(const FramePicture& other) const;
    // Whether the frame shows this picture: Of(frame) == *this, without copying the frame.
    bool Shows(const ScreenBitmap& frame) const;

private:
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    std::uint32_t m_masks[3] = {0, 0, 0};
    std::vector<RgbQuad> m_colours;
    std::vector<std::uint8_t> m_pixels;
};
