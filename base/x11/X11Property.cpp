/*
 * Reads window properties through XGetWindowProperty, handing each returned buffer to XFreePtr at
 * once so that every return path frees it. Byte properties are read piece by piece to their end,
 * item lists in a single request, and the presence test asks for no data at all.
 */
#include "base/x11/X11Property.h"

namespace {
// Read in pieces of this many 32-bit units; most titles fit in one.
constexpr long kChunkLongs = 1024;
} // namespace

std::optional<std::string> ReadBytesProperty(Display* display, Window window, Atom property,
                                             Atom type, Atom* actualTypeOut) {
    std::string bytes;
    long offset = 0;
    for (;;) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* raw = nullptr;
        const int status = XGetWindowProperty(display, window, property, offset, kChunkLongs, False,
                                              type, &actualType, &format, &count, &after, &raw);
        // Takes ownership before the checks, because a reply that is rejected below may still
        // carry memory.
        XFreePtr<unsigned char> data(raw);
        // An absent property comes back as Success with type None, so the status alone does not
        // tell.
        if (status != Success || actualType == None || format != 8 ||
            (type != AnyPropertyType && actualType != type)) {
            return std::nullopt;
        }
        bytes.append(reinterpret_cast<const char*>(data.get()), count);
        if (actualTypeOut != nullptr) {
            *actualTypeOut = actualType;
        }
        // What is left is counted in bytes. A 5000-byte property gives 4096 with 904 left, then
        // 904 from offset 1024 with none left.
        if (after == 0) {
            return bytes;
        }
        // Offsets count 32-bit units; every piece but the last is whole units long.
        offset += kChunkLongs;
    }
}

std::vector<unsigned long> ReadLongsProperty(Display* display, Window window, Atom property,
                                             Atom type, long maxItems) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    const int status = XGetWindowProperty(display, window, property, 0, maxItems, False, type,
                                          &actualType, &format, &count, &after, &raw);
    XFreePtr<unsigned char> data(raw);
    std::vector<unsigned long> items;
    // The type must match exactly, so AnyPropertyType always yields an empty list here.
    if (status != Success || actualType != type || format != 32 || data == nullptr) {
        return items;
    }
    // Xlib hands 32-bit items over as longs, whatever the size of long.
    const auto* longs = reinterpret_cast<const unsigned long*>(data.get());
    // Items past maxItems are dropped without notice, as the remaining count is not looked at.
    items.assign(longs, longs + count);
    return items;
}

bool HasProperty(Display* display, Window window, Atom property) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    // A length of 0 still reports the type, which is enough to tell that the property exists, even
    // an empty one.
    const int status = XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType,
                                          &actualType, &format, &count, &after, &raw);
    XFreePtr<unsigned char> data(raw);
    return status == Success && actualType != None;
}
