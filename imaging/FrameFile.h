// Saving a grabbed frame in the format its image type names.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/ScreenBitmap.h"
#include "imaging/ImageType.h"

struct PngStreamMemory;

// How a frame is saved.
struct FrameFormat {
    ImageType type = ImageType::Bmp;
    std::int32_t jpegQuality = 100;
    std::int32_t pngLevel = 2;
    // The PNG coder's memory, kept by the caller from one frame to the next; may be null.
    PngStreamMemory* pngMemory = nullptr;
};

// Writes frame to path: JPEG at jpegQuality when imageType is 2, PNG when it is 3, BMP for every
// other value. 1 when the whole file was written; 0 for every failure (conversion, create, write
// or encode), with the reason, naming what failed, in error. A failure leaves any old file at
// path as it was. pngMemory, when given, is the PNG coder's memory, kept by the caller from one
// frame to the next.
int SaveFrame(const char* path, const ScreenBitmap& frame, std::int32_t imageType,
              std::int32_t jpegQuality, std::int32_t pngLevel, std::string& error,
              PngStreamMemory* pngMemory = nullptr);

// SaveFrame in the format given.
int SaveFrame(const char* path, const ScreenBitmap& frame, const FrameFormat& format,
              std::string& error);
