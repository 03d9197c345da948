// PNG output: a grabbed frame as a lossless PNG file (libpng writes the chunks): a palette image
// with the display's colour table for 8 bits per pixel or fewer, 8-bit RGB without alpha
// otherwise.
#pragma once

#include <string>

#include "desktop/ScreenBitmap.h"

struct PngStreamMemory; // imaging/PngStream.h

// The row filter applied before deflate (PNG filter type 0 and its five methods; Adaptive lets
// libpng choose per row).
enum class PngRowFilter { None, Sub, Up, Average, Paeth, Adaptive };

// How zlib looks for repeats: its default, runs of one byte only (Z_RLE, fast where rows repeat
// or colours are flat), or none at all (Z_HUFFMAN_ONLY, for noise).
enum class PngZlibStrategy { Default, Runs, HuffmanOnly };

// Who compresses the rows: zlib through libpng, with the level, strategy and row filter asked
// for; or the project's own coder (imaging/png/) in strips of rows on several threads, at the
// effort asked for, with the row filter asked for (Adaptive: the effort's own choice).
enum class PngDeflater { Zlib, Strips };

// The own coder's efforts (the setting m_nPngLevel): runs of one pixel and the Up filter only;
// a filter chosen per row and repeats found through a small hash table; longer searches.
inline constexpr int kPngFast = 1;
inline constexpr int kPngDefault = 2;
inline constexpr int kPngSmall = 3;

// How the encoder works: zlib level (0 to 9), row filter and strategy for zlib; the threads for
// the strips (at most this many, 0 for one per core) and their effort (kPngFast to kPngSmall;
// values outside are taken as the nearest).
struct PngEncoding {
    int zlibLevel;
    PngRowFilter filter;
    PngZlibStrategy strategy = PngZlibStrategy::Default;
    PngDeflater deflater = PngDeflater::Zlib;
    int threads = 0;
    int effort = kPngDefault;
};

// What capture uses (bench/png_encoding.cpp measures the alternatives at 1920 x 1080, one
// thread): zlib at its fastest (level 1, Up filter) takes three to six times as long as the JPEG
// save at quality 100. The strips at kPngFast take less than JPEG; at kPngDefault about 0.5
// times as long on a user interface, about as long on text (1.07 times), 2.3 times as long on a
// noisy render, for files at most 0.91 times zlib level 1's size (a third of it on a user
// interface, two thirds on text); kPngSmall's files are smaller than zlib level 6's with adaptive
// filters on all three (by 0.6 to 12 %), 6 to 14 times as fast.
inline constexpr PngEncoding kPngCaptureEncoding{1, PngRowFilter::Adaptive,
                                                 PngZlibStrategy::Default, PngDeflater::Strips};

// Encodes the frame and puts the file at path. Frames of 1, 4 and 8 bits per pixel give a
// palette image of that bit depth with the frame's 2^bits colours (black where the frame has
// none; zlib gets palette rows unfiltered); 16 bits give RGB with each channel widened to
// 8 bits by repeating its bits; 24 and 32 bits give RGB. False with a reason naming the file on
// any failure; the file then is as it was.
// memory is the strips' coding memory, best kept by the caller from one frame to the next (fresh
// memory costs as much as the coding); null takes fresh memory for this file alone.
bool WritePngFile(const char* path, const ScreenBitmap& frame, std::string& error,
                  PngStreamMemory* memory = nullptr);
// The same at the own coder's effort (kPngFast to kPngSmall).
bool WritePngFile(const char* path, const ScreenBitmap& frame, int effort, std::string& error,
                  PngStreamMemory* memory = nullptr);

// The same with a chosen encoding, for the benchmark.
bool WritePngFileWith(const char* path, const ScreenBitmap& frame, const PngEncoding& encoding,
                      std::string& error, PngStreamMemory* memory = nullptr);
