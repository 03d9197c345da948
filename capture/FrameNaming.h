// Frame file names and the number <-> text conversions behind them and the configuration
// dialog's edit boxes.
#pragma once

#include <cstdint>
#include <string>

// The value in decimal, laid over the picture ("0000" -> at least four digits). An empty
// picture gives the plain decimal text.
std::string FormatByPicture(std::int32_t value, const std::string& picture);

// Lays a number text (optional minus sign, then digits) over a picture: the picture's integer
// part fills the number from the left, its fraction part follows after ".".
std::string AlignToPicture(const std::string& number, const std::string& picture);

// The integer at the start of the text as atoi reads it: leading white space, an optional
// sign, digits; no digits give 0. Values beyond 32 bits saturate.
std::int32_t TextToInt(const std::string& text);

// base, the counter over "0000", then ".jpg" for image type 2, ".png" for 3 and ".bmp" for any
// other type.
std::string MakeFrameFileName(const std::string& base, int counter, int imageType);
