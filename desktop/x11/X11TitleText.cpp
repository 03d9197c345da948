/*
 * Turns the raw bytes of a title property into UTF-8, taking the route from the property's type
 * atom. Bytes typed STRING are put through a strict UTF-8 check first and re-encoded one by one
 * only if they fail it. Compound text goes through Xlib, and bytes of any other type come back
 * unchanged and unchecked.
 */
#include "desktop/x11/X11TitleText.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>

namespace {
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool IsUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        std::size_t length = 1;
        unsigned min = 0;
        unsigned value = lead;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, min = 0x10000, value = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3, min = 0x800, value = lead & 0x0F;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, min = 0x80, value = lead & 0x1F;
        } else if (lead >= 0x80) {
            return false;
        }
        // Leads from 0xF5 up took the three-byte branch above and are turned down here, as is a
        // sequence cut off by the end: a lone 0xE9 asks for three bytes of one.
        if (lead >= 0xF5 || i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return false;
            }
            value = value << 6 | (byte(i + k) & 0x3F);
        }
        // The minimum catches overlong forms: E0 80 AF decodes to 0x2F, below 0x800.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            out += c;
        } else {
            // 0xE9 becomes C3 A9: its top two bits go into the lead, its low six into the
            // continuation byte.
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

struct TextListFree {
    void operator()(char** list) const { XFreeStringList(list); }
};

// Xlib's conversion; the bytes as they are when it has none for them.
std::string CompoundTextToUtf8(Display* display, const std::string& bytes) {
    XTextProperty property{};
    property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
    property.encoding = XInternAtom(display, "COMPOUND_TEXT", False);
    property.format = 8;
    property.nitems = bytes.size();
    char** raw = nullptr;
    int count = 0;
    const int status = Xutf8TextPropertyToTextList(display, &property, &raw, &count);
    const std::unique_ptr<char*, TextListFree> list(raw);
    // Only negative results are failures; a positive one counts characters that could not be
    // converted, and the list is still used.
    if (status < Success || !list) {
        return bytes;
    }
    // Several strings (NUL separated in the property) are one title.
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += list.get()[i];
    }
    return out;
}
} // namespace

std::string TitleToUtf8(Display* display, const std::string& bytes, Atom type) {
    if (type == XA_STRING) {
        return IsUtf8(bytes) ? bytes : Latin1ToUtf8(bytes);
    }
    // True asks for the atom without creating it and may give None, which must not match a missing
    // type.
    if (type != None && type == XInternAtom(display, "COMPOUND_TEXT", True)) {
        return CompoundTextToUtf8(display, bytes);
    }
    return bytes;
}
