// Saving a grabbed frame in the format its image type names.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/ScreenBitmap.h"

struct PngStreamMemory;

// Writes frame to path: JPEG at jpegQuality when imageType is 2, PNG when it is 3, BMP for every
// other value. 1 when the whole file was written; 0 for every failure (conversion, create, write
// or encode), with the reason, naming what failed, in error. A failure leaves any old file at
// path as it was. pngMemory, when given, is the PNG coder's memory, kept by the caller from one
// frame to the next.
int SaveFrame(const char* path, const ScreenBitmap& frame, std::int32_t imageType,
              std::int32_t jpegQuality, std::int32_t pngLevel, std::string& error,
              PngStreamMemory* pngMemory = nullptr);
