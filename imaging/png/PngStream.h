// The zlib stream of a frame's PNG image data (the IDAT chunks' contents), coded by
// deflating::StripCoder in strips of rows on several threads at once.
#pragma once

#include <vector>

#include "desktop/ScreenBitmap.h"
#include "imaging/ByteBuffer.h"
#include "imaging/png/DeflateStrip.h"
#include "imaging/png/PngScanlines.h"

// Pieces whose concatenation, in order, is the stream.
using ZlibPieces = std::vector<ByteBuffer>;

// The memory the coding takes, best kept from one frame to the next: fresh memory costs as much
// as the coding itself (a page fault for every 4 KiB written).
struct PngStreamMemory {
    ZlibPieces pieces;                            // the stream: header, one piece per strip, end
    std::vector<ByteBuffer> blocks;               // each thread's filtered rows
    std::vector<deflating::MatchMemory> matchers; // each thread's match finder
};

// The coder's effort (deflating::kFastest to kSmallest) and row filter: a PNG filter type
// (0 to 4) for every row, or kChooseFilter (PngScanlines.h) for the effort's own: Up at
// kFastest, one chosen per row above it.
struct PngCoding {
    int level = deflating::kDefault;
    int filter = kChooseFilter;
};

// Codes the frame (which must have passed pixel::CheckFrame) in strips of about a megabyte on up
// to threads threads, 0 for one per core; a frame of fewer strips gets fewer. False when memory
// runs out.
// The stream is memory.pieces.
bool DeflateFrame(const ScreenBitmap& frame, int threads, PngStreamMemory& memory,
                  const PngCoding& coding = {});
