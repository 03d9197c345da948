// How a saved frame goes into a PDF as an image without being decoded and encoded again: a
// JPEG's bytes as they are (DCTDecode), a PNG's compressed image data as it is (FlateDecode with
// the PNG predictor that the rows already carry), a BMP's pixels as plain samples that the PDF
// writer compresses losslessly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FrameImage {
    enum class Encoding { Dct, PngFlate, Samples };
    Encoding encoding = Encoding::Samples;
    int width = 0;
    int height = 0;
    int components = 3; // samples a pixel: 1 grey (or a palette index), 3 RGB, 4 CMYK
    int bitsPerComponent = 8;
    std::vector<std::uint8_t> palette; // RGB triplets; not empty: an Indexed colour space
    bool invertedCmyk = false;         // Adobe's CMYK JPEGs store the inks inverted
};

// Describes the image in a frame file's bytes (JPEG, PNG or BMP, told by their signatures).
// False, with the reason, for anything else or anything that cannot go in unchanged.
bool DescribeFrameImage(const std::string& bytes, FrameImage& image, std::string& error);

// The image's stream data as the description says: the JPEG file itself, a PNG's IDAT data
// joined, or a BMP's rows top row first (RGB bytes, or palette indices packed as in the file).
bool FrameImageData(const std::string& bytes, const FrameImage& image, std::string& data,
                    std::string& error);

// The whole of a file. False with the system's reason.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::string& error);

// Where the document's passes get a frame file's bytes: ReadFileBytes, or a stand-in through
// which tests count the reads or make one fail.
using FrameReader =
    std::function<bool(const std::string& path, std::string& bytes, std::string& error)>;
