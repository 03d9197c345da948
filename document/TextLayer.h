// The invisible text of a searchable page: each recognised word drawn in text render mode 3
// (neither filled nor stroked) over the place where the picture shows it, stretched to the
// width of its box, so that viewers find, select and copy it where it is seen.
#pragma once

#include <string>
#include <vector>

// A word as the OCR engine found it, in the frame's pixels (y from the top).
struct OcrWord {
    int left = 0;
    int top = 0;
    int right = 0;     // exclusive
    int bottom = 0;    // exclusive
    int baseline = -1; // the row the letters stand on; -1: unknown, the box's bottom is used
    std::string text;  // UTF-8
};

using PageWords = std::vector<OcrWord>;

// The font resource the text is set in: Courier, one of the standard fonts every viewer has,
// whose glyphs are all 600/1000 wide, so a word's width is known without metrics.
constexpr char kTextFontResource[] = "/F1";
constexpr char kTextFontDictionary[] =
    "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>";

// Content-stream operators that draw the words on a page of the given height in pixels, at
// pointsPerPixel; empty for no words.
std::string TextLayerContent(const PageWords& words, int pageHeightPixels, double pointsPerPixel);

// UTF-8 text in the standard fonts' WinAnsiEncoding; characters it lacks become '?'.
std::string ToWinAnsi(const std::string& utf8);
