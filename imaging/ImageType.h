// Which file format a frame is saved in: the image type codes of the settings record
// (m_nImgType), and the type a code gives.
#pragma once

#include <cstdint>

constexpr std::int32_t IMAGE_TYPE_BMP = 1;
constexpr std::int32_t IMAGE_TYPE_JPG = 2;
constexpr std::int32_t IMAGE_TYPE_PNG = 3;

enum class ImageType : std::int32_t {
    Bmp = IMAGE_TYPE_BMP,
    Jpeg = IMAGE_TYPE_JPG,
    Png = IMAGE_TYPE_PNG,
};

// JPEG for 2, PNG for 3, BMP for every other code.
constexpr ImageType ImageTypeOf(std::int32_t code) {
    return code == IMAGE_TYPE_JPG   ? ImageType::Jpeg
           : code == IMAGE_TYPE_PNG ? ImageType::Png
                                    : ImageType::Bmp;
}
