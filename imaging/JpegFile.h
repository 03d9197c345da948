// JPEG output: a grabbed frame as a baseline JFIF file (libjpeg, 4:2:0, standard Huffman
// tables, 96 x 96 dpi).
#pragma once

#include <cstdint>
#include <string>

#include "desktop/ScreenBitmap.h"

// Encodes the frame at the low byte of quality (libjpeg limits it to 1..100) and puts the
// file at path. Frames of 16, 24 and 32 bits per pixel give three components; a colour table
// that is the grey ramp (entry i is i, i, i) gives one; any other colour table is expanded to
// three. False on any failure, with the reason, naming the file, in error; the file then is as
// it was.
bool WriteJpegFile(const char* path, const ScreenBitmap& frame, std::int32_t quality,
                   std::string& error);
