/*
 * Sizes a reusable pixel buffer for one frame and turns a failed allocation into an error text.
 */
#include "desktop/GrabBuffer.h"

#include <new>

#include "desktop/ScreenBitmap.h"

bool SizeGrabBuffer(std::vector<std::uint8_t>& buffer, int w, int h, int bitsPerPixel,
                    std::ptrdiff_t& stride, std::string& error) {
    // Five pixels at 24 bits are 15 bytes, padded to a stride of 16.
    stride = DwordAlignedStride(w, bitsPerPixel);
    try {
        buffer.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h));
    } catch (const std::bad_alloc&) {
        buffer = {};
        error = "not enough memory for the grab: set a smaller rectangle in Cfg, or close other "
                "programs";
        return false;
    }
    return true;
}
