// What the fuzz targets share: a scratch directory, a check that stops the run, and frames
// built from the fuzz input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "TempDir.h"
#include "desktop/ScreenBitmap.h"

// A failed check is a finding: say what broke and abort, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition, message)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", __FILE__, __LINE__,            \
                         #condition, std::string(message).c_str());                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// One directory for the whole run, removed at exit (scripts/fuzz also sets TMPDIR to a folder
// it removes, for runs that end in a crash). Without TMPDIR it goes on tmpfs when there is one:
// the writers rename (and the settings store fsyncs) on every input, which a disk makes slow.
inline const TempDir& ScratchDir() {
    static const bool onTmpfs = [] {
        std::error_code ec;
        if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", ec)) {
            return setenv("TMPDIR", "/dev/shm", 1) == 0;
        }
        return false;
    }();
    static const TempDir dir;
    (void)onTmpfs;
    FUZZ_CHECK(!dir.Path().empty(), "cannot make a scratch directory");
    return dir;
}

// A frame described by the fuzz input, valid or not, with the memory behind its pixels.
struct FuzzFrame {
    ScreenBitmap bitmap;
    std::vector<std::uint8_t> storage;
    // What the writers must accept: a depth they know, a size, pixels, rows long enough.
    bool valid = false;
    // A valid frame too large for the pixel budget has no pixels behind it: do not write it.
    bool backed = false;
};

// Writes a frame over an older file of the name through write(path, reason) and checks what
// every writer promises: no temporary file stays behind; a frame to refuse (accept false) is
// refused with a reason and leaves the old file as it was; any other is written. The file's
// bytes after a write, nothing after a refusal.
template <typename Write>
std::optional<std::string> CheckWriteOverOldFile(const TempDir& dir, const std::string& name,
                                                 bool accept, const std::string& frameText,
                                                 Write write) {
    static const std::string kOldContent = "an older file of that name";
    const std::string path = dir / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << kOldContent;
    std::string reason;
    const bool written = write(path.c_str(), reason);
    const std::string file = ReadWholeFile(path);
    FUZZ_CHECK(dir.Entries() == std::vector<std::string>{name},
               "a temporary file stayed behind: " + frameText);
    if (!accept) {
        FUZZ_CHECK(!written, "refusable frame encoded: " + frameText);
        FUZZ_CHECK(!reason.empty(), "refused without a reason: " + frameText);
        FUZZ_CHECK(file == kOldContent, "a refused frame changed the file: " + frameText);
        return std::nullopt;
    }
    FUZZ_CHECK(written, "valid frame not encoded (" + reason + "): " + frameText);
    return file;
}

inline std::int64_t PackedBytes(std::int64_t width, int bits) {
    return width > 0 && bits > 0 ? (width * bits + 7) / 8 : 0;
}

inline std::string Describe(const ScreenBitmap& b) {
    char masks[64];
    std::snprintf(masks, sizeof masks, ", masks %#x %#x %#x, ", b.redMask, b.greenMask, b.blueMask);
    return std::to_string(b.width) + " x " + std::to_string(b.height) + " at " +
           std::to_string(b.bitsPerPixel) + " bpp, stride " + std::to_string(b.stride) + masks +
           std::to_string(b.colours.size()) + " colours";
}

inline int FuzzSide(FuzzedDataProvider& in) {
    static constexpr int kEdges[] = {0,
                                     -1,
                                     1,
                                     2,
                                     7,
                                     8,
                                     31,
                                     32,
                                     33,
                                     65500,
                                     65501,
                                     65535,
                                     1 << 16,
                                     1 << 20,
                                     1 << 28,
                                     0x7FFFFFFF,
                                     -0x7FFFFFFF - 1};
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
    case 1:
        return in.ConsumeIntegralInRange(1, 48);
    case 2:
        return in.PickValueInArray(kEdges);
    default:
        return in.ConsumeIntegral<std::int32_t>();
    }
}

inline std::uint32_t FuzzMask(FuzzedDataProvider& in) {
    const int width = in.ConsumeIntegralInRange(0, 16);
    const int shift = in.ConsumeIntegralInRange(0, 31);
    return static_cast<std::uint32_t>(((std::uint64_t{1} << width) - 1) << shift);
}

// Consumes the frame's description and then the rest of the input as its pixels (repeated to
// fill the rows). pixelBudget bounds the memory given to a valid frame.
inline FuzzFrame MakeFuzzFrame(FuzzedDataProvider& in, std::size_t pixelBudget) {
    static constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};
    FuzzFrame f;
    ScreenBitmap& b = f.bitmap;
    b.bitsPerPixel = in.ConsumeIntegralInRange(0, 15) != 0 ? in.PickValueInArray(kDepths)
                                                           : in.ConsumeIntegralInRange(-8, 64);
    b.width = FuzzSide(in);
    b.height = FuzzSide(in);

    const std::int64_t packed = PackedBytes(b.width, b.bitsPerPixel);
    // A few bytes short of a row now and then: such frames must be refused.
    const std::int64_t stride =
        std::max<std::int64_t>(0, packed + in.ConsumeIntegralInRange(-2, 9));
    const bool bottomUp = in.ConsumeBool();
    b.stride = static_cast<std::ptrdiff_t>(bottomUp ? -stride : stride);

    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        break; // masks of 0: the default 5-5-5
    case 1:
        b.redMask = 0xF800, b.greenMask = 0x07E0, b.blueMask = 0x001F;
        break;
    case 2:
        b.redMask = 0x7C00, b.greenMask = 0x03E0, b.blueMask = 0x001F;
        break;
    default:
        // Any run of bits, as a display's visual gives them: masks are contiguous.
        b.redMask = FuzzMask(in);
        b.greenMask = FuzzMask(in);
        b.blueMask = FuzzMask(in);
        break;
    }

    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        break;
    case 1: // the grey ramp, which JPEG output encodes as one component
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            b.colours.push_back({v, v, v, 0});
        }
        b.colours.resize(in.ConsumeIntegralInRange<std::size_t>(0, 256));
        break;
    default:
        b.colours.resize(in.ConsumeIntegralInRange<std::size_t>(0, 300));
        for (RgbQuad& c : b.colours) {
            c = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
                 in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
        }
        break;
    }
    const bool noPixels = in.ConsumeIntegralInRange(0, 31) == 0;

    const bool knownDepth = b.bitsPerPixel == 1 || b.bitsPerPixel == 4 || b.bitsPerPixel == 8 ||
                            b.bitsPerPixel == 16 || b.bitsPerPixel == 24 || b.bitsPerPixel == 32;
    f.valid = knownDepth && b.width > 0 && b.height > 0 && !noPixels && stride >= packed;
    // Bytes from the first row's start to the last row's end (beyond 64 bits: over budget).
    std::int64_t needed = 0;
    f.backed = f.valid &&
               !__builtin_mul_overflow(stride, static_cast<std::int64_t>(b.height) - 1, &needed) &&
               !__builtin_add_overflow(needed, packed, &needed) &&
               needed <= static_cast<std::int64_t>(pixelBudget);

    const std::vector<std::uint8_t> bytes = in.ConsumeRemainingBytes<std::uint8_t>();
    if (f.backed) {
        f.storage.resize(static_cast<std::size_t>(needed));
        for (std::size_t i = 0; !bytes.empty() && i < f.storage.size(); ++i) {
            f.storage[i] = bytes[i % bytes.size()];
        }
        b.pixels = f.storage.data() + (bottomUp ? stride * (b.height - 1) : 0);
    } else {
        // Frames that must be refused get a small block: reading their rows would overflow it,
        // which AddressSanitizer reports.
        f.storage.assign(16, 0xA5);
        b.pixels = noPixels ? nullptr : f.storage.data();
    }
    return f;
}
