#include "imaging/BmpFile.h"

#include <cstdint>

#include "base/AtomicFile.h"
#include "imaging/LittleEndian.h"

int WriteDibFile(const char* path, const DibBlock* dib, std::string& error) {
    const auto fail = [&](std::string text) {
        error = std::move(text);
        return 0;
    };
    if (dib == nullptr || dib->Data() == nullptr || dib->Size() < kDibHeaderSize) {
        return fail("no picture to write");
    }
    if (path == nullptr || *path == '\0') {
        return fail("no file name to write to");
    }
    const std::uint32_t bitCount = dib->BitCount();
    const std::uint32_t colourTable = 4 * DibColourCount(bitCount);
    std::uint8_t header[14];
    le::Put16(header, 0x4D42); // "BM"
    le::Put32(header + 2, static_cast<std::uint32_t>(dib->Size() + sizeof header));
    le::Put16(header + 6, 0);
    le::Put16(header + 8, 0);
    le::Put32(header + 10,
              static_cast<std::uint32_t>(sizeof header) + dib->HeaderSize() + colourTable);

    // Frames are not fsynced: one lost to a power cut is taken again on the next run, and a
    // flush per frame would slow every run down.
    AtomicFile file(path);
    if (file.Open() && file.Write(header, sizeof header) && file.Write(dib->Data(), dib->Size()) &&
        file.Commit(false)) {
        return 1;
    }
    return fail(file.Error());
}
