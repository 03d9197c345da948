// The image type codes of the settings record: which file format a frame is saved in.
#pragma once

#include <cstdint>

constexpr std::int32_t IMAGE_TYPE_BMP = 1;
constexpr std::int32_t IMAGE_TYPE_JPG = 2;
constexpr std::int32_t IMAGE_TYPE_PNG = 3;
