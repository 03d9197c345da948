#include "imaging/png/PngStream.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include <zlib.h>

#include "imaging/png/Adler32.h"
#include "imaging/png/DeflateStrip.h"
#include "imaging/png/PngScanlines.h"
#include "imaging/png/RowFilter.h"

namespace {

// Rows are filtered into a block of about this size, then coded as one deflate block: small
// enough to stay in the core's cache between the two passes, large enough that the block's
// code tables (a hundred bytes or so) cost nothing.
constexpr std::size_t kBlockBytes = 256 * 1024;
// The image data is cut into strips of about this size, which the threads take one at a time:
// a thread that the system keeps waiting holds up the save by one strip at most, while the
// others code the rest. It is also the least data worth starting a thread for.
constexpr std::size_t kStripBytes = 1024 * 1024;
// The end of each block kept for the next one's matches: deflate's window.
constexpr std::size_t kHistoryBytes = 32 * 1024;

struct Strip {
    int firstRow = 0;
    int rows = 0;
    ByteBuffer* coded = nullptr;
    std::uint32_t adler = 1; // Adler-32 of the strip's uncompressed bytes
    std::size_t bytes = 0;   // uncompressed bytes
    bool ok = false;
};

// What each thread needs of its own, kept from frame to frame.
struct ThreadMemory {
    ByteBuffer* block;
    deflating::MatchMemory* matcher;
};

// Runs on the threads: nothing may escape.
void CodeStrip(const ScreenBitmap& frame, const PngCoding& coding, Strip& strip,
               ThreadMemory memory) noexcept {
    try {
        PngScanlines lines(frame, coding.filter);
        const std::size_t lineBytes = lines.LineBytes();
        // The smallest effort codes a strip as one block, which it cuts where the content
        // changes (the fewer blocks, the fewer code tables sent).
        const std::size_t blockTarget =
            coding.level == deflating::kSmallest ? 2 * kStripBytes : kBlockBytes;
        const int blockRows = static_cast<int>(std::clamp<std::size_t>(
            blockTarget / lineBytes, 1, static_cast<std::size_t>(strip.rows)));
        const std::size_t blockBytes = lineBytes * static_cast<std::size_t>(blockRows);
        // The block's rows follow the end of the block before, which matches may reach.
        const std::size_t keep = coding.level == deflating::kFastest
                                     ? 0
                                     : std::min<std::size_t>(kHistoryBytes, blockBytes);
        std::uint8_t* const block = memory.block->Reset(keep + blockBytes) + keep;
        const std::size_t bytes = lineBytes * static_cast<std::size_t>(strip.rows);
        const int blocks = (strip.rows + blockRows - 1) / blockRows;
        strip.coded->Reset(deflating::StripCoder::MaxBytes(bytes, blocks));
        deflating::StripCoder coder(*strip.coded, coding.level, memory.matcher);
        // At the smallest effort, the end of the strip before, filtered again, for the first
        // block's matches to reach: the stream runs on from it, whichever thread coded it. (At
        // the default effort, measured, that made files 0.2 % smaller in 3 % more time on a
        // render, 10 % on a user interface.)
        std::size_t history = 0;
        if (coding.level == deflating::kSmallest && strip.firstRow > 0) {
            const int rows = std::min(
                {strip.firstRow, blockRows, static_cast<int>((keep + lineBytes - 1) / lineBytes)});
            const std::size_t size = lineBytes * static_cast<std::size_t>(rows);
            lines.Write(strip.firstRow - rows, rows, block);
            history = std::min(keep, size);
            std::memmove(block - history, block + size - history, history);
            coder.Continue(history);
        }
        for (int y = strip.firstRow; y < strip.firstRow + strip.rows; y += blockRows) {
            const int rows = std::min(blockRows, strip.firstRow + strip.rows - y);
            const std::size_t size = lineBytes * static_cast<std::size_t>(rows);
            lines.Write(y, rows, block);
            strip.adler = Adler32(strip.adler, block, size);
            strip.bytes += size;
            coder.AddBlock(block, size, lines.PixelBytes(), history);
            history = std::min(keep, size);
            std::memmove(block - history, block + size - history, history);
        }
        coder.Finish();
        strip.ok = true;
    } catch (const std::bad_alloc&) {
        strip.ok = false;
    }
}

int StripCount(const ScreenBitmap& frame, std::size_t lineBytes) {
    const std::size_t bytes = lineBytes * static_cast<std::size_t>(frame.height);
    return static_cast<int>(std::min(std::max<std::size_t>(1, bytes / kStripBytes),
                                     static_cast<std::size_t>(frame.height)));
}

// Codes every strip on up to threads threads, this one included, each taking the next strip not
// yet taken. A thread that cannot start leaves its share to the others. Every thread is joined
// before this returns.
void CodeStrips(const ScreenBitmap& frame, const PngCoding& coding, int threads,
                std::vector<Strip>& strips, PngStreamMemory& memory) {
    if (threads <= 0) {
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    threads = std::min(threads, static_cast<int>(strips.size()));
    memory.blocks.resize(static_cast<std::size_t>(threads));
    memory.matchers.resize(static_cast<std::size_t>(threads));
    std::atomic<std::size_t> next{0};
    const auto codeStrips = [&frame, &coding, &strips, &next](ThreadMemory mine) {
        for (std::size_t k; (k = next.fetch_add(1)) < strips.size();) {
            CodeStrip(frame, coding, strips[k], mine);
        }
    };
    const auto memoryOf = [&memory](int t) {
        return ThreadMemory{&memory.blocks[static_cast<std::size_t>(t)],
                            &memory.matchers[static_cast<std::size_t>(t)]};
    };
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(codeStrips, memoryOf(t));
        } catch (const std::system_error&) {
            break;
        }
    }
    codeStrips(memoryOf(0));
}

} // namespace

bool DeflateFrame(const ScreenBitmap& frame, int threads, PngStreamMemory& memory,
                  const PngCoding& asked) {
    try {
        PngCoding coding = asked;
        coding.level = std::clamp(coding.level, deflating::kFastest, deflating::kSmallest);
        if (coding.filter == kChooseFilter && coding.level == deflating::kFastest) {
            coding.filter = rowfilter::kUp;
        }
        const std::size_t lineBytes = PngScanlines(frame, coding.filter).LineBytes();
        std::vector<Strip> strips(StripCount(frame, lineBytes));
        const int count = static_cast<int>(strips.size());
        ZlibPieces& pieces = memory.pieces;
        pieces.resize(strips.size() + 2); // keeps the memory of those there were
        for (int k = 0; k < count; ++k) {
            strips[k].coded = &pieces[static_cast<std::size_t>(k) + 1];
            strips[k].firstRow = static_cast<int>(std::int64_t{frame.height} * k / count);
            strips[k].rows =
                static_cast<int>(std::int64_t{frame.height} * (k + 1) / count) - strips[k].firstRow;
        }
        CodeStrips(frame, coding, threads, strips, memory);

        std::uint32_t adler = strips.front().adler;
        for (int k = 1; k < count; ++k) {
            // The combination needs the second length only modulo 65521, and z_off_t is 32 bits
            // on Windows.
            adler = static_cast<std::uint32_t>(adler32_combine(
                adler, strips[k].adler, static_cast<z_off_t>(strips[k].bytes % 65521)));
        }
        for (const Strip& strip : strips) {
            if (!strip.ok) {
                return false;
            }
        }
        pieces.front().Reset(sizeof deflating::kZlibHeader);
        pieces.front().Append(deflating::kZlibHeader, sizeof deflating::kZlibHeader);
        ByteBuffer& tail = pieces.back();
        tail.Reset(sizeof deflating::kLastBlock + 4);
        tail.Append(deflating::kLastBlock, sizeof deflating::kLastBlock);
        const std::uint8_t checksum[4] = {
            static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
            static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
        tail.Append(checksum, sizeof checksum);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
