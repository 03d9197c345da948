// PNG output: a grabbed frame as a lossless PNG file (libpng): a palette image with the
// display's colour table for 8 bits per pixel or fewer, 8-bit RGB without alpha otherwise.
#pragma once

#include <string>

#include "platform/ScreenBitmap.h"

// The row filter applied before deflate (PNG filter type 0 and its five methods; Adaptive lets
// libpng choose per row).
enum class PngRowFilter { None, Sub, Up, Average, Paeth, Adaptive };

// How zlib looks for repeats: its default, runs of one byte only (Z_RLE, fast where rows repeat
// or colours are flat), or none at all (Z_HUFFMAN_ONLY, for noise).
enum class PngZlibStrategy { Default, Runs, HuffmanOnly };

// How hard the encoder works: zlib level (0 to 9), strategy and row filter.
struct PngEncoding {
    int zlibLevel;
    PngRowFilter filter;
    PngZlibStrategy strategy = PngZlibStrategy::Default;
};

// What capture uses, chosen for speed over the last byte (bench/png_encoding.cpp measures the
// alternatives at 1920 x 1080): level 1 is the fastest level on every content; the Up filter
// makes a noisy render's save three times as fast as no filter and a UI's file the smallest of
// the fast choices, for a fifth more time on text; zlib's run-only strategy saves a little
// more time on a UI and a render, for files half as large again or more.
inline constexpr PngEncoding kPngCaptureEncoding{1, PngRowFilter::Up};

// Encodes the frame and puts the file at path. Frames of 1, 4 and 8 bits per pixel give a
// palette image of that bit depth with the frame's 2^bits colours (black where the frame has
// none; palette images are never filtered); 16 bits give RGB with each channel widened to
// 8 bits by repeating its bits; 24 and 32 bits give RGB. False with a reason naming the file on
// any failure; the file then is as it was.
bool WritePngFile(const char* path, const ScreenBitmap& frame, std::string& error);

// The same with a chosen encoding, for the benchmark.
bool WritePngFileWith(const char* path, const ScreenBitmap& frame, const PngEncoding& encoding,
                      std::string& error);
