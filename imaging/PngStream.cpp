#include "imaging/PngStream.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <system_error>
#include <thread>

#include <zlib.h>

#include "imaging/Adler32.h"
#include "imaging/DeflateStrip.h"
#include "imaging/PngScanlines.h"

namespace {

// Rows are filtered into a block of about this size, then coded as one deflate block: small
// enough to stay in the core's cache between the two passes, large enough that the block's
// code tables (a hundred bytes or so) cost nothing.
constexpr std::size_t kBlockBytes = 256 * 1024;
// A thread is worth starting for a strip of at least this much image data.
constexpr std::size_t kMinStripBytes = 1024 * 1024;

struct Strip {
    int firstRow = 0;
    int rows = 0;
    ByteBuffer coded;
    std::uint32_t adler = 1; // Adler-32 of the strip's uncompressed bytes
    std::size_t bytes = 0;   // uncompressed bytes
    bool ok = false;
};

// Runs on its own thread: nothing may escape.
void CodeStrip(const ScreenBitmap& frame, Strip& strip) noexcept {
    try {
        PngScanlines lines(frame);
        const std::size_t lineBytes = lines.LineBytes();
        const int blockRows = static_cast<int>(std::clamp<std::size_t>(
            kBlockBytes / lineBytes, 1, static_cast<std::size_t>(strip.rows)));
        const std::size_t blockBytes = lineBytes * static_cast<std::size_t>(blockRows);
        const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[blockBytes]);
        const std::size_t bytes = lineBytes * static_cast<std::size_t>(strip.rows);
        const int blocks = (strip.rows + blockRows - 1) / blockRows;
        strip.coded = ByteBuffer(deflating::StripCoder::MaxBytes(bytes, blocks));
        deflating::StripCoder coder(strip.coded);
        for (int y = strip.firstRow; y < strip.firstRow + strip.rows; y += blockRows) {
            const int rows = std::min(blockRows, strip.firstRow + strip.rows - y);
            const std::size_t size = lineBytes * static_cast<std::size_t>(rows);
            lines.Write(y, rows, block.get());
            strip.adler = Adler32(strip.adler, block.get(), size);
            strip.bytes += size;
            coder.AddBlock(block.get(), size, lines.PixelBytes());
        }
        coder.Finish();
        strip.ok = true;
    } catch (const std::bad_alloc&) {
        strip.ok = false;
    }
}

int StripCount(const ScreenBitmap& frame, int threads, std::size_t lineBytes) {
    if (threads <= 0) {
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    const std::size_t bytes = lineBytes * static_cast<std::size_t>(frame.height);
    const std::size_t worthwhile = std::max<std::size_t>(1, bytes / kMinStripBytes);
    return static_cast<int>(std::min(
        {static_cast<std::size_t>(threads), worthwhile, static_cast<std::size_t>(frame.height)}));
}

// Codes every strip: the first ones on threads of their own, the last on this one (and any whose
// thread could not start). Every thread is joined before this returns.
void CodeStrips(const ScreenBitmap& frame, std::vector<Strip>& strips) {
    std::vector<std::size_t> here;
    here.reserve(strips.size());
    std::vector<std::jthread> workers;
    workers.reserve(strips.size());
    for (std::size_t k = 0; k + 1 < strips.size(); ++k) {
        try {
            workers.emplace_back(CodeStrip, std::cref(frame), std::ref(strips[k]));
        } catch (const std::system_error&) {
            here.push_back(k);
        }
    }
    here.push_back(strips.size() - 1);
    for (const std::size_t k : here) {
        CodeStrip(frame, strips[k]);
    }
}

} // namespace

bool DeflateFrame(const ScreenBitmap& frame, int threads, ZlibPieces& pieces) {
    try {
        const std::size_t lineBytes = PngScanlines(frame).LineBytes();
        std::vector<Strip> strips(StripCount(frame, threads, lineBytes));
        const int count = static_cast<int>(strips.size());
        for (int k = 0; k < count; ++k) {
            strips[k].firstRow = static_cast<int>(std::int64_t{frame.height} * k / count);
            strips[k].rows =
                static_cast<int>(std::int64_t{frame.height} * (k + 1) / count) - strips[k].firstRow;
        }
        CodeStrips(frame, strips);

        std::uint32_t adler = strips.front().adler;
        for (int k = 1; k < count; ++k) {
            // The combination needs the second length only modulo 65521, and z_off_t is 32 bits
            // on Windows.
            adler = static_cast<std::uint32_t>(adler32_combine(
                adler, strips[k].adler, static_cast<z_off_t>(strips[k].bytes % 65521)));
        }
        pieces.clear();
        pieces.reserve(strips.size() + 2);
        pieces.emplace_back().Append(deflating::kZlibHeader, sizeof deflating::kZlibHeader);
        for (Strip& strip : strips) {
            if (!strip.ok) {
                return false;
            }
            pieces.push_back(std::move(strip.coded));
        }
        ByteBuffer& tail = pieces.emplace_back();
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
