#include "imaging/png/Adler32.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

namespace {

// zlib's adler32 is the reference. All-0xFF bytes after a start of 65520, 65520 make every sum
// as large as it gets, around the lengths where the vector code reduces its sums.
TEST(Adler32, GivesWhatZlibGives) {
    const std::size_t sizes[] = {1,    15,   16,   17,   31,           5535,
                                 5536, 5537, 5552, 5553, 3 * 5536 + 7, 1 << 20};
    const std::uint32_t starts[] = {1, 0xFFF0FFF0u, 0x1234ABCDu};
    for (const bool allOnes : {false, true}) {
        for (const std::size_t size : sizes) {
            std::vector<std::uint8_t> data(size, 0xFF);
            std::uint32_t seed = static_cast<std::uint32_t>(size);
            for (auto& byte : data) {
                seed = seed * 1103515245u + 12345u;
                byte = allOnes ? 0xFF : static_cast<std::uint8_t>(seed >> 24);
            }
            for (const std::uint32_t start : starts) {
                EXPECT_EQ(Adler32(start, data.data(), size), adler32_z(start, data.data(), size))
                    << size << " bytes of " << (allOnes ? "0xFF" : "noise") << " from " << start;
            }
        }
    }
    const std::uint8_t byte = 7;
    EXPECT_EQ(Adler32(0x00200010u, &byte, 0), 0x00200010u) << "no bytes, no change";
}

} // namespace
