#include "imaging/PngFile.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>
#include <zlib.h>

#include "base/AtomicFile.h"
#include "imaging/PixelFormat.h"
#include "imaging/png/PngStream.h"

namespace {

// libpng refuses larger images (PNG_USER_WIDTH_MAX and PNG_USER_HEIGHT_MAX), when reading too.
constexpr int kMaxSide = 1000000;
constexpr std::size_t kOutputBuffer = 64 * 1024;
// The image data from the strips goes out in IDAT chunks of at most this size.
constexpr std::size_t kIdatBytes = 1024 * 1024;

struct ErrorState {
    std::jmp_buf jump;
    char message[256];
};

// libpng's own error handler prints to stderr and relies on png_jmpbuf; this one keeps the
// first message and gives the error back to Compress.
[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* err = static_cast<ErrorState*>(png_get_error_ptr(png));
    if (err->message[0] == '\0') {
        std::snprintf(err->message, sizeof err->message, "%s", message);
    }
    std::longjmp(err->jump, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// The encoder's output, gathered into blocks before it reaches the file: libpng hands over each
// chunk in several small pieces.
struct FileSink {
    AtomicFile* file;
    std::uint8_t* buffer;
    std::size_t used;
};

void FlushSink(png_structp png) {
    auto* sink = static_cast<FileSink*>(png_get_io_ptr(png));
    if (!sink->file->Write(sink->buffer, sink->used)) {
        png_error(png, "write failed"); // the file keeps the system's reason
    }
    sink->used = 0;
}

void WriteToSink(png_structp png, png_bytep data, std::size_t size) {
    auto* sink = static_cast<FileSink*>(png_get_io_ptr(png));
    if (size >= kOutputBuffer) { // a chunk's data: no need to copy it through the buffer
        FlushSink(png);
        if (!sink->file->Write(data, size)) {
            png_error(png, "write failed");
        }
        return;
    }
    while (size > 0) {
        if (sink->used == kOutputBuffer) {
            FlushSink(png);
        }
        const std::size_t part =
            size < kOutputBuffer - sink->used ? size : kOutputBuffer - sink->used;
        std::memcpy(sink->buffer + sink->used, data, part);
        sink->used += part;
        data += part;
        size -= part;
    }
}

int FilterMask(PngRowFilter filter) {
    switch (filter) {
    case PngRowFilter::None:
        return PNG_FILTER_NONE;
    case PngRowFilter::Sub:
        return PNG_FILTER_SUB;
    case PngRowFilter::Up:
        return PNG_FILTER_UP;
    case PngRowFilter::Average:
        return PNG_FILTER_AVG;
    case PngRowFilter::Paeth:
        return PNG_FILTER_PAETH;
    case PngRowFilter::Adaptive:
        break;
    }
    return PNG_ALL_FILTERS;
}

int ZlibStrategy(PngZlibStrategy strategy) {
    switch (strategy) {
    case PngZlibStrategy::Runs:
        return Z_RLE;
    case PngZlibStrategy::HuffmanOnly:
        return Z_HUFFMAN_ONLY;
    case PngZlibStrategy::Default:
        break;
    }
    return Z_DEFAULT_STRATEGY;
}

PngCoding StripCoding(const PngEncoding& encoding) {
    PngCoding coding;
    coding.level = encoding.effort;
    coding.filter = encoding.filter == PngRowFilter::Adaptive ? kChooseFilter
                                                              : static_cast<int>(encoding.filter);
    return coding;
}

// One row of blue, green, red (and for 32 bits a fourth byte) as red, green, blue, in one plain
// pass: measured a little faster than libpng's swap and strip transforms (7 % of a stored save).
template <int kBytes> void BgrToRgb(const std::uint8_t* row, int width, std::uint8_t* rgb) {
    for (int x = 0; x < width; ++x) {
        rgb[3 * x] = row[kBytes * x + 2];
        rgb[3 * x + 1] = row[kBytes * x + 1];
        rgb[3 * x + 2] = row[kBytes * x];
    }
}

// libpng's structures, held by Compress's caller: locals of Compress changed after setjmp would
// have no defined value after the longjmp.
struct Handles {
    png_structp png = nullptr;
    png_infop info = nullptr;
};

void SetHeader(const ScreenBitmap& frame, const PngEncoding& encoding, Handles& h) {
    const auto width = static_cast<png_uint_32>(frame.width);
    const auto height = static_cast<png_uint_32>(frame.height);
    png_set_compression_level(h.png, encoding.zlibLevel);
    png_set_compression_strategy(h.png, ZlibStrategy(encoding.strategy));
    if (frame.bitsPerPixel <= 8) {
        png_set_IHDR(h.png, h.info, width, height, frame.bitsPerPixel, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        const pixel::ColourTable table = pixel::FrameColourTable(frame);
        png_color palette[256];
        const int count = 1 << frame.bitsPerPixel;
        for (int i = 0; i < count; ++i) {
            palette[i] = {table[i].red, table[i].green, table[i].blue};
        }
        png_set_PLTE(h.png, h.info, palette, count);
        // The PNG specification's advice: filters rarely help palette images.
        png_set_filter(h.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        return;
    }
    png_set_IHDR(h.png, h.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(h.png, PNG_FILTER_TYPE_BASE, FilterMask(encoding.filter));
}

// Gives libpng the frame's rows, in its layout, to filter and compress.
void WriteRows(const ScreenBitmap& frame, std::uint8_t* rowBuffer, png_structp png) {
    const pixel::Rgb16Format rgb16(frame.redMask, frame.greenMask, frame.blueMask);
    for (int y = 0; y < frame.height; ++y) {
        const std::uint8_t* row = frame.Row(y);
        switch (frame.bitsPerPixel) {
        case 32:
            BgrToRgb<4>(row, frame.width, rowBuffer);
            break;
        case 24:
            BgrToRgb<3>(row, frame.width, rowBuffer);
            break;
        case 16:
            rgb16.RowToRgb8(row, frame.width, rowBuffer);
            break;
        default:
            png_write_row(png, row); // libpng only reads its input rows
            continue;
        }
        png_write_row(png, rowBuffer);
    }
}

// The strips' zlib stream as IDAT chunks of at most kIdatBytes, whatever the pieces' sizes.
void WriteIdat(png_structp png, const ZlibPieces& pieces) {
    std::size_t total = 0;
    for (const ByteBuffer& piece : pieces) {
        total += piece.Size();
    }
    std::size_t piece = 0, offset = 0;
    while (total > 0) {
        std::size_t chunk = total < kIdatBytes ? total : kIdatBytes;
        total -= chunk;
        png_write_chunk_start(png, reinterpret_cast<png_const_bytep>("IDAT"),
                              static_cast<png_uint_32>(chunk));
        while (chunk > 0) {
            const std::size_t left = pieces[piece].Size() - offset;
            const std::size_t part = chunk < left ? chunk : left;
            png_write_chunk_data(png, pieces[piece].Data() + offset, part);
            chunk -= part;
            offset += part;
            if (offset == pieces[piece].Size()) {
                ++piece;
                offset = 0;
            }
        }
        png_write_chunk_end(png);
    }
}

// Runs libpng over the frame into sink: libpng compresses the rows with zlib, or, given the
// strips' zlib stream, writes that as the image data. A libpng error longjmps back into this
// function, so it and everything libpng calls back hold no object with a destructor; the
// handles, the row buffer (one row as RGB, for 16 bits per pixel and more) and the stream belong
// to the caller.
bool Compress(const ScreenBitmap& frame, const PngEncoding& encoding, const ZlibPieces* strips,
              FileSink& sink, std::uint8_t* rowBuffer, Handles& h, ErrorState& err) {
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        png_destroy_write_struct(&h.png, &h.info);
        return false;
    }
    h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &err, OnError, IgnoreWarning);
    if (h.png == nullptr) {
        std::snprintf(err.message, sizeof err.message, "out of memory");
        return false;
    }
    h.info = png_create_info_struct(h.png);
    if (h.info == nullptr) {
        png_error(h.png, "out of memory");
    }
    png_set_write_fn(h.png, &sink, WriteToSink, FlushSink);
    SetHeader(frame, encoding, h);
    png_write_info(h.png, h.info);
    if (strips != nullptr) {
        WriteIdat(h.png, *strips);
        // png_write_end would insist on rows written through libpng.
        png_write_chunk(h.png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    } else {
        WriteRows(frame, rowBuffer, h.png);
        png_write_end(h.png, h.info);
    }
    FlushSink(h.png);
    png_destroy_write_struct(&h.png, &h.info);
    return true;
}

} // namespace

bool WritePngFile(const char* path, const ScreenBitmap& frame, std::string& error,
                  PngStreamMemory* memory) {
    return WritePngFileWith(path, frame, kPngCaptureEncoding, error, memory);
}

bool WritePngFile(const char* path, const ScreenBitmap& frame, int effort, std::string& error,
                  PngStreamMemory* memory) {
    PngEncoding encoding = kPngCaptureEncoding;
    encoding.effort = effort;
    return WritePngFileWith(path, frame, encoding, error, memory);
}

bool WritePngFileWith(const char* path, const ScreenBitmap& frame, const PngEncoding& encoding,
                      std::string& error, PngStreamMemory* kept) {
    const std::string name = path ? path : "";
    const auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    std::string why;
    if (!pixel::CheckFrameFor(frame, "a PNG", kMaxSide, why)) {
        return fail("cannot encode " + name + ": " + why);
    }
    const bool strips = encoding.deflater == PngDeflater::Strips;
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kOutputBuffer]);
    std::unique_ptr<std::uint8_t[]> rowBuffer;
    if (!strips && frame.bitsPerPixel >= 16) {
        rowBuffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(frame.width) * 3]);
    }
    PngStreamMemory fresh;
    PngStreamMemory& memory = kept != nullptr ? *kept : fresh;
    if (!buffer || (!strips && frame.bitsPerPixel >= 16 && !rowBuffer) ||
        (strips && !DeflateFrame(frame, encoding.threads, memory, StripCoding(encoding)))) {
        return fail("cannot encode " + name + ": out of memory");
    }
    AtomicFile file(name);
    if (!file.Open()) {
        return fail(file.Error());
    }
    FileSink sink{&file, buffer.get(), 0};
    Handles handles;
    ErrorState err{};
    if (!Compress(frame, encoding, strips ? &memory.pieces : nullptr, sink, rowBuffer.get(),
                  handles, err)) {
        // A failed write has the file's own reason; anything else is libpng's.
        return fail(file.Error().empty() ? "cannot encode " + name + ": " + err.message
                                         : file.Error());
    }
    return file.Commit(false) || fail(file.Error());
}
