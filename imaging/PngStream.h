// The zlib stream of a frame's PNG image data (the IDAT chunks' contents), coded by
// deflating::StripCoder in strips of rows on several threads at once.
#pragma once

#include <vector>

#include "imaging/ByteBuffer.h"
#include "platform/ScreenBitmap.h"

// Pieces whose concatenation, in order, is the stream.
using ZlibPieces = std::vector<ByteBuffer>;

// Codes the frame (which must have passed pixel::CheckFrame) on up to threads threads, 0 for
// one per core; a frame too small to be worth a thread gets fewer. False when memory runs out.
bool DeflateFrame(const ScreenBitmap& frame, int threads, ZlibPieces& pieces);
