#include "imaging/JpegFile.h"

// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>

// 32- and 24-bit frames go to the encoder as they lie, in libjpeg-turbo's BGRX and BGR.
#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo is needed (JCS_EXT_BGRX)"
#endif

#include "base/AtomicFile.h"
#include "imaging/PixelFormat.h"

namespace {

constexpr int kMaxSide = 65500;  // libjpeg's JPEG_MAX_DIMENSION
constexpr int kDensity = 96;     // dots per inch, across and down
constexpr int kRowsPerCall = 16; // one 4:2:0 MCU row

struct ErrorManager {
    jpeg_error_mgr pub; // first, so libjpeg's pointer is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's own error_exit ends the process; this one gives the error back to Compress.
[[noreturn]] void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (err->message[0] == '\0') {
        (*cinfo->err->format_message)(cinfo, err->message);
    }
    std::longjmp(err->jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Fails the encoding from inside a destination callback, keeping our own reason.
[[noreturn]] void FailWith(j_compress_ptr cinfo, const char* reason) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "%s", reason);
    (*cinfo->err->error_exit)(reinterpret_cast<j_common_ptr>(cinfo));
    std::abort(); // error_exit does not return
}

// How the frame's rows reach libjpeg.
struct Input {
    J_COLOR_SPACE space = JCS_RGB;
    int components = 3;
    bool direct = false; // the frame's rows go in as they are
    pixel::ColourTable table{};
    pixel::Rgb16Format rgb16{0, 0, 0};
};

bool IsGreyRamp(const pixel::ColourTable& table, int bitsPerPixel) {
    const int count = 1 << bitsPerPixel;
    for (int i = 0; i < count; ++i) {
        const RgbQuad& c = table[static_cast<std::size_t>(i)];
        if (c.red != i || c.green != i || c.blue != i) {
            return false;
        }
    }
    return true;
}

Input DescribeInput(const ScreenBitmap& frame) {
    Input in;
    switch (frame.bitsPerPixel) {
    case 32:
        in.space = JCS_EXT_BGRX;
        in.components = 4;
        in.direct = true;
        break;
    case 24:
        in.space = JCS_EXT_BGR;
        in.components = 3;
        in.direct = true;
        break;
    case 16:
        in.rgb16 = pixel::Rgb16Format(frame.redMask, frame.greenMask, frame.blueMask);
        break;
    default: // a colour table
        in.table = pixel::FrameColourTable(frame);
        if (IsGreyRamp(in.table, frame.bitsPerPixel)) {
            in.space = JCS_GRAYSCALE;
            in.components = 1;
            in.direct = frame.bitsPerPixel == 8; // index == grey level
        }
        break;
    }
    return in;
}

void ConvertRow(const ScreenBitmap& frame, const Input& in, int y, std::uint8_t* out) {
    const std::uint8_t* src = frame.Row(y);
    const int width = frame.width;
    if (frame.bitsPerPixel == 16) {
        in.rgb16.RowToRgb8(src, width, out);
        return;
    }
    for (int x = 0; x < width; ++x) {
        const RgbQuad& c = in.table[pixel::IndexAt(src, x, frame.bitsPerPixel)];
        if (in.components == 1) {
            out[x] = c.red;
        } else {
            out[3 * x] = c.red;
            out[3 * x + 1] = c.green;
            out[3 * x + 2] = c.blue;
        }
    }
}

// Runs libjpeg over the frame into dest. A libjpeg error longjmps back into this function, so
// it and everything libjpeg calls back hold no object with a destructor; the row buffer
// (kRowsPerCall converted rows) belongs to the caller.
bool Compress(const ScreenBitmap& frame, const Input& in, int quality, jpeg_destination_mgr* dest,
              std::uint8_t* rowBuffer, ErrorManager& err) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.output_message = IgnoreMessage;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = dest;
    cinfo.image_width = static_cast<JDIMENSION>(frame.width);
    cinfo.image_height = static_cast<JDIMENSION>(frame.height);
    cinfo.input_components = in.components;
    cinfo.in_color_space = in.space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.density_unit = 1;
    cinfo.X_density = kDensity;
    cinfo.Y_density = kDensity;
    jpeg_start_compress(&cinfo, TRUE);

    const std::size_t converted = static_cast<std::size_t>(frame.width) * in.components;
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.next_scanline < cinfo.image_height) {
        const int first = static_cast<int>(cinfo.next_scanline);
        const int count = frame.height - first < kRowsPerCall ? frame.height - first : kRowsPerCall;
        for (int i = 0; i < count; ++i) {
            if (in.direct) {
                // libjpeg only reads its input rows.
                rows[i] = const_cast<JSAMPROW>(frame.Row(first + i));
            } else {
                rows[i] = rowBuffer + static_cast<std::size_t>(i) * converted;
                ConvertRow(frame, in, first + i, rows[i]);
            }
        }
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// The encoding's own parts that live outside Compress.
struct Encoder {
    Input in;
    std::unique_ptr<std::uint8_t[]> rowBuffer;
    ErrorManager err{};

    explicit Encoder(const ScreenBitmap& frame) : in(DescribeInput(frame)) {
        if (!in.direct) {
            rowBuffer.reset(new (
                std::nothrow) std::uint8_t[static_cast<std::size_t>(frame.width) *
                                           static_cast<std::size_t>(in.components) * kRowsPerCall]);
        }
    }
    bool Ready() const { return in.direct || rowBuffer != nullptr; }
    bool Run(const ScreenBitmap& frame, std::int32_t quality, jpeg_destination_mgr* dest) {
        return Compress(frame, in, static_cast<std::uint8_t>(quality), dest, rowBuffer.get(), err);
    }
};

// --- Streaming into the file ---
// Measured against encoding into memory and writing once: the same speed, and this needs no
// block of the whole output per frame.

constexpr std::size_t kOutputBuffer = 64 * 1024;

struct FileDestination {
    jpeg_destination_mgr pub; // first, so libjpeg's pointer is ours
    AtomicFile* file;
    std::uint8_t* buffer;
};

void FileInit(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kOutputBuffer;
}

// libjpeg calls this only when the whole buffer is full.
boolean FileFlush(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    if (!d->file->Write(d->buffer, kOutputBuffer)) {
        FailWith(cinfo, d->file->Error().c_str());
    }
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kOutputBuffer;
    return TRUE;
}

void FileTerm(j_compress_ptr cinfo) {
    auto* d = reinterpret_cast<FileDestination*>(cinfo->dest);
    if (!d->file->Write(d->buffer, kOutputBuffer - d->pub.free_in_buffer)) {
        FailWith(cinfo, d->file->Error().c_str());
    }
}

} // namespace

bool WriteJpegFile(const char* path, const ScreenBitmap& frame, std::int32_t quality,
                   std::string& error) {
    const std::string name = path ? path : "";
    const auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    std::string why;
    if (!pixel::CheckFrameFor(frame, "a JPEG", kMaxSide, why)) {
        return fail("cannot encode " + name + ": " + why);
    }
    Encoder encoder(frame);
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kOutputBuffer]);
    if (!encoder.Ready() || !buffer) {
        return fail("cannot encode " + name + ": out of memory");
    }
    AtomicFile file(name);
    if (!file.Open()) {
        return fail(file.Error());
    }
    FileDestination dest{};
    dest.pub.init_destination = FileInit;
    dest.pub.empty_output_buffer = FileFlush;
    dest.pub.term_destination = FileTerm;
    dest.file = &file;
    dest.buffer = buffer.get();
    if (!encoder.Run(frame, quality, &dest.pub)) {
        // A failed write has the file's own reason; anything else is libjpeg's.
        return fail(file.Error().empty() ? "cannot encode " + name + ": " + encoder.err.message
                                         : file.Error());
    }
    return file.Commit(false) || fail(file.Error());
}
