// Reading window properties with the memory Xlib hands out owned. The caller traps errors
// (X11ErrorTrap): a window can vanish between two reads.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Frees what Xlib allocated for us (property data, query results).
struct XFreeDeleter {
    void operator()(void* data) const {
        if (data != nullptr) {
            XFree(data);
        }
    }
};
template <class T> using XFreePtr = std::unique_ptr<T, XFreeDeleter>;

// The whole property as bytes, if it exists with 8-bit items and, unless `type` is
// AnyPropertyType, that type. Nothing when it is absent, of another kind, or the read failed.
// actualType, when given, gets the type the property has (STRING, COMPOUND_TEXT...).
std::optional<std::string> ReadBytesProperty(Display* display, Window window, Atom property,
                                             Atom type, Atom* actualType = nullptr);

// The 32-bit items of a property of the given type (XA_WINDOW, XA_ATOM...), at most maxItems.
std::vector<unsigned long> ReadLongsProperty(Display* display, Window window, Atom property,
                                             Atom type, long maxItems);

// True when the window carries the property at all.
bool HasProperty(Display* display, Window window, Atom property);
