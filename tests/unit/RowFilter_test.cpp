#include "imaging/png/RowFilter.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using rowfilter::Type;

// A row in a buffer with the zero padding the filters read before it.
struct Row {
    std::vector<std::uint8_t> bytes;

    explicit Row(std::vector<std::uint8_t> row) : bytes(rowfilter::kRowPadding, 0) {
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    const std::uint8_t* data() const { return bytes.data() + rowfilter::kRowPadding; }
    std::size_t size() const { return bytes.size() - rowfilter::kRowPadding; }
};

std::vector<std::uint8_t> Noise(std::size_t size, std::uint32_t seed, int range = 256) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>((seed >> 16) % range);
    }
    return bytes;
}

// PNG's own reconstruction (the specification's 9.2), byte by byte.
std::vector<std::uint8_t> Unfilter(Type type, const std::vector<std::uint8_t>& filtered,
                                   const std::vector<std::uint8_t>& above, int pixelBytes) {
    std::vector<std::uint8_t> row(filtered.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int a = i >= static_cast<std::size_t>(pixelBytes) ? row[i - pixelBytes] : 0;
        const int b = above[i];
        const int c = i >= static_cast<std::size_t>(pixelBytes) ? above[i - pixelBytes] : 0;
        int predicted = 0;
        switch (type) {
        case rowfilter::kNone:
            break;
        case rowfilter::kSub:
            predicted = a;
            break;
        case rowfilter::kUp:
            predicted = b;
            break;
        case rowfilter::kAverage:
            predicted = (a + b) / 2;
            break;
        case rowfilter::kPaeth: {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                      pc = std::abs(p - c);
            predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            break;
        }
        }
        row[i] = static_cast<std::uint8_t>(filtered[i] + predicted);
    }
    return row;
}

// Every filter undoes as PNG says, on rows shorter and longer than the vectors the filters use,
// for palette indices (1 byte) and RGB (3), and with bytes at the extremes, where Paeth's
// distances and Average's sum outgrow a byte.
TEST(RowFilter, EveryFilterIsUndoneByPngsReconstruction) {
    std::vector<std::uint8_t> extremes(100);
    for (std::size_t i = 0; i < extremes.size(); ++i) {
        extremes[i] = (i * 7 / 3) % 2 ? 255 : 0;
    }
    const struct {
        std::vector<std::uint8_t> row, above;
    } rows[] = {
        {Noise(1, 1), Noise(1, 2)},
        {Noise(15, 3), Noise(15, 4)},
        {Noise(16, 5), Noise(16, 6)},
        {Noise(61, 7), Noise(61, 8)},
        {Noise(5763, 9), Noise(5763, 10)},
        {extremes, std::vector<std::uint8_t>(extremes.rbegin(), extremes.rend())},
    };
    for (const auto& r : rows) {
        for (const int pixelBytes : {1, 3}) {
            for (int t = 0; t < rowfilter::kTypes; ++t) {
                SCOPED_TRACE("size " + std::to_string(r.row.size()) + ", pixel " +
                             std::to_string(pixelBytes) + ", filter " + std::to_string(t));
                const Row row(r.row), above(r.above);
                std::vector<std::uint8_t> filtered(row.size());
                rowfilter::Apply(static_cast<Type>(t), row.data(), above.data(), row.size(),
                                 pixelBytes, filtered.data());
                EXPECT_EQ(Unfilter(static_cast<Type>(t), filtered, r.above, pixelBytes), r.row);
            }
        }
    }
}

// The estimate is, for each filter, the sum of its bytes' magnitudes read as signed, whatever
// the vector width that computes it.
TEST(RowFilter, TheEstimateSumsEachFiltersMagnitudes) {
    for (const std::size_t size : {7, 16, 31, 32, 33, 100, 5760}) {
        for (const int pixelBytes : {1, 3}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", pixel " + std::to_string(pixelBytes));
            const Row row(Noise(size, 20 + static_cast<std::uint32_t>(size))),
                above(Noise(size, 40 + static_cast<std::uint32_t>(size)));
            std::uint64_t costs[rowfilter::kTypes];
            rowfilter::Costs(row.data(), above.data(), size, pixelBytes, costs);
            for (int t = 0; t < rowfilter::kTypes; ++t) {
                std::vector<std::uint8_t> filtered(size);
                rowfilter::Apply(static_cast<Type>(t), row.data(), above.data(), size, pixelBytes,
                                 filtered.data());
                std::uint64_t sum = 0;
                for (const std::uint8_t byte : filtered) {
                    sum += byte < 128 ? byte : 256 - byte;
                }
                EXPECT_EQ(costs[t], sum) << "filter " << t;
            }
        }
    }
}

// Columns of one colour each, then rows of one colour each: Up fits the first half, Sub the
// second, Paeth both.
std::vector<std::uint8_t> StripesRow(int y) {
    std::vector<std::uint8_t> row;
    const std::vector<std::uint8_t> columns = Noise(300, 11);
    for (int x = 0; x < 300; ++x) {
        row.push_back(columns[x]);
    }
    for (int x = 0; x < 300; ++x) {
        row.push_back(static_cast<std::uint8_t>(y * 37 + 5));
    }
    return row;
}

// A smooth slope across and down: Sub leaves 3 in every byte, Up 5.
std::vector<std::uint8_t> SlopeRow(int y) {
    std::vector<std::uint8_t> row;
    for (int x = 0; x < 600; ++x) {
        row.push_back(static_cast<std::uint8_t>(3 * x + 5 * y));
    }
    return row;
}

// Pixels of three bytes, each channel its own slow slope, all three moved by the same grain,
// as a render with sampling noise gives.
std::vector<std::uint8_t> SharedGrainRow(int y) {
    const std::vector<std::uint8_t> grain = Noise(200, 100 + static_cast<std::uint32_t>(y), 16);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < 200; ++x) {
        row.push_back(static_cast<std::uint8_t>(x / 2 + grain[x]));
        row.push_back(static_cast<std::uint8_t>(60 + y / 3 + grain[x]));
        row.push_back(static_cast<std::uint8_t>(180 + grain[x]));
    }
    return row;
}

TEST(RowFilter, TheChoiceFallsOnTheFilterThatFitsTheRow) {
    std::vector<std::uint8_t> sparse(600, 0);
    for (std::size_t i = 0; i < sparse.size(); i += 37) {
        sparse[i] = 1;
    }
    const std::vector<std::uint8_t> noise = Noise(600, 12);
    const struct {
        const char* what;
        std::vector<std::uint8_t> row, above;
        Type chosen;
        int pixelBytes = 1;
    } cases[] = {
        {"columns and rows of one colour: Paeth", StripesRow(8), StripesRow(7), rowfilter::kPaeth},
        {"a dark row under noise: None", sparse, noise, rowfilter::kNone},
        {"the row above again: Up", noise, noise, rowfilter::kUp},
        {"a slope: Sub (Paeth's estimate is lower by the first pixel only)", SlopeRow(8),
         SlopeRow(7), rowfilter::kSub},
        {"grain shared by the channels: Up, though Average and Paeth estimate a little less",
         SharedGrainRow(8), SharedGrainRow(7), rowfilter::kUp, 3},
        {"the first row of a slope: Sub", SlopeRow(8), std::vector<std::uint8_t>(600, 0),
         rowfilter::kSub},
        {"noise under noise, but rounded to the mean of left and above: Average",
         {},
         {},
         rowfilter::kAverage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> row = c.row, above = c.above;
        if (row.empty()) {
            // Each byte the mean of the one to its left and the one above.
            above = Noise(600, 13);
            row.assign(600, 0);
            for (std::size_t i = 0; i < row.size(); ++i) {
                row[i] = static_cast<std::uint8_t>(((i > 0 ? row[i - 1] : 0) + above[i]) / 2);
            }
        }
        const Row r(row), a(above);
        EXPECT_EQ(int{rowfilter::ChooseRgb(r.data(), a.data(), r.size(), c.pixelBytes)},
                  int{c.chosen});
    }
}

// Colour-table indices take None or Up only, whichever leaves fewer breaks in runs.
TEST(RowFilter, PaletteRowsTakeNoneOrUp) {
    std::vector<std::uint8_t> runs;
    for (int k = 0; k < 40; ++k) {
        runs.insert(runs.end(), 15, static_cast<std::uint8_t>(k * 7));
    }
    const std::vector<std::uint8_t> noise = Noise(600, 14, 16);
    std::vector<std::uint8_t> noisePlusOne = noise;
    for (auto& byte : noisePlusOne) {
        ++byte;
    }
    const struct {
        const char* what;
        std::vector<std::uint8_t> row, above;
        Type chosen;
    } cases[] = {
        {"runs under noise: None", runs, noise, rowfilter::kNone},
        {"the row above again: Up", noise, noise, rowfilter::kUp},
        {"the row above, each index one more: Up", noisePlusOne, noise, rowfilter::kUp},
        {"columns and rows, where Paeth would fit: still Up", StripesRow(8), StripesRow(7),
         rowfilter::kUp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Row r(c.row), a(c.above);
        EXPECT_EQ(int{rowfilter::ChoosePalette(r.data(), a.data(), r.size())}, int{c.chosen});
    }
}

} // namespace
