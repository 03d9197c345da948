// Frame file names and the picture formatting behind them, which the configuration dialog's edit
// boxes also use.
#pragma once

#include <cstdint>
#include <string>

// The value in decimal, laid over the picture ("0000" -> at least four digits). An empty
// picture gives the plain decimal text.
std::string FormatByPicture(std::int32_t value, const std::string& picture);

// Lays a number text (optional minus sign, then digits) over a picture: the picture's integer
// part fills the number from the left, its fraction part follows after ".".
std::string AlignToPicture(const std::string& number, const std::string& picture);

// base, the counter over "0000", then ".jpg" for IMAGE_TYPE_JPG, ".png" for IMAGE_TYPE_PNG and
// ".bmp" for any other type.
std::string MakeFrameFileName(const std::string& base, int counter, int imageType);
