// A grabbed frame kept back, byte for byte, beyond the next grab (which reuses the grab's
// memory): the frame that may be a wrap until the grab after it tells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "desktop/ScreenBitmap.h"

class HeldFrame {
public:
    HeldFrame() = default;
    // Takes the frame over, and leaves other holding nothing.
    HeldFrame(HeldFrame&& other) noexcept;
    HeldFrame& operator=(HeldFrame&&) = delete;

    // Copies the frame; false, and holding nothing, when the memory cannot be had.
    bool Hold(const ScreenBitmap& frame, std::int32_t number, const std::string& fileName,
              const std::string& title);
    void Release();

    bool Holding() const { return !m_bitmap.Empty(); }
    // The copy; valid while held.
    const ScreenBitmap& Bitmap() const { return m_bitmap; }
    std::int32_t Number() const { return m_number; }
    const std::string& FileName() const { return m_fileName; }
    const std::string& Title() const { return m_title; }

private:
    std::unique_ptr<std::uint8_t[]> m_pixels;
    std::size_t m_size = 0;
    ScreenBitmap m_bitmap;
    std::int32_t m_number = 0;
    std::string m_fileName;
    std::string m_title;
};
