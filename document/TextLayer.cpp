#include "document/TextLayer.h"

#include <cstdint>
#include <cstdio>

#include "document/PdfNumber.h"

namespace {

constexpr double kCourierAdvance = 0.6; // of the font size, for every glyph

// The WinAnsiEncoding codes 0x80-0x9F, by the Unicode characters they stand for.
struct AnsiExtra {
    char32_t unicode;
    unsigned char code;
};
constexpr AnsiExtra kAnsiExtras[] = {
    {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
    {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
    {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
    {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
    {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
};

// The next code point of UTF-8 text; a malformed sequence gives U+FFFD and moves one byte on.
char32_t NextCodePoint(const std::string& s, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(at);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        ++at;
        return 0xFFFD;
    }
    if (at + static_cast<std::size_t>(extra) >= s.size()) {
        ++at;
        return 0xFFFD;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    at += static_cast<std::size_t>(extra) + 1;
    return cp;
}

// A PDF literal string's body: the delimiters and the backslash escaped, bytes outside
// printable ASCII as octal, so the content stream stays plain text.
std::string EscapePdfString(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b > 0x7E) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", b);
            out += octal;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string ToWinAnsi(const std::string& utf8) {
    std::string out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        const char32_t cp = NextCodePoint(utf8, at);
        if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // The ligatures OCR engines like to return, as the letters they join.
        if (cp == 0xFB01) {
            out += "fi";
            continue;
        }
        if (cp == 0xFB02) {
            out += "fl";
            continue;
        }
        char code = '?';
        for (const AnsiExtra& extra : kAnsiExtras) {
            if (extra.unicode == cp) {
                code = static_cast<char>(extra.code);
            }
        }
        out += code;
    }
    return out;
}

std::string TextLayerContent(const PageWords& words, int pageHeightPixels, double pointsPerPixel) {
    std::string out;
    for (const OcrWord& word : words) {
        const std::string text = ToWinAnsi(word.text);
        const int width = word.right - word.left;
        const int height = word.bottom - word.top;
        if (text.empty() || width <= 0 || height <= 0) {
            continue;
        }
        // The box's height as the font size; the width by horizontal scaling. The space after
        // the word lets viewers that copy runs of glyphs keep the words apart.
        const double size = height * pointsPerPixel;
        const double widthPoints = width * pointsPerPixel;
        const double scale = 100.0 * widthPoints / (kCourierAdvance * size * text.size());
        const int baseline =
            word.baseline >= word.top && word.baseline <= word.bottom ? word.baseline : word.bottom;
        const double x = word.left * pointsPerPixel;
        const double y = (pageHeightPixels - baseline) * pointsPerPixel;
        if (out.empty()) {
            out = "BT\n3 Tr\n";
        }
        out += std::string(kTextFontResource) + " " + PdfNumber(size) + " Tf " + PdfNumber(scale) +
               " Tz 1 0 0 1 " + PdfNumber(x) + " " + PdfNumber(y) + " Tm ";
        out += "(" + EscapePdfString(text + " ") + ") Tj\n";
    }
    if (!out.empty()) {
        out += "ET\n";
    }
    return out;
}
