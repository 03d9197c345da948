// What every image writer (BMP, JPEG, PNG) must refuse, and what a refusal must leave: checks
// shared by the writers' tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "TempDir.h"
#include "desktop/ScreenBitmap.h"

// Frames a writer must refuse, made from a good one: empty, one pixel wider or taller than the
// format's largest side, a depth no display has, rows shorter than the width.
struct RefusedFrames {
    RefusedFrames(const ScreenBitmap& good, int maxSide)
        : wideRow(static_cast<std::size_t>(maxSide + 1) * 4, 0) {
        tooWide = good;
        tooWide.width = maxSide + 1;
        tooWide.height = 1;
        tooWide.pixels = wideRow.data();
        tooWide.stride = static_cast<std::ptrdiff_t>(wideRow.size());
        tooTall = good;
        tooTall.width = 1;
        tooTall.height = maxSide + 1;
        tooTall.pixels = wideRow.data();
        tooTall.stride = 4;
        oddDepth = good;
        oddDepth.bitsPerPixel = 12;
        shortRows = good;
        shortRows.stride =
            (static_cast<std::ptrdiff_t>(good.width) * good.bitsPerPixel + 7) / 8 - 1;
    }
    std::vector<std::uint8_t> wideRow; // rows for both: tall frames have one pixel per row
    ScreenBitmap empty, tooWide, tooTall, oddDepth, shortRows;
};

// Runs write(path, reason) for name in a fresh folder, over an old file of that name when the
// folder exists (name without a '/'). It must fail with a reason that begins with reasonStart
// and the path, and leave the folder as it was: the old file untouched and nothing else.
template <typename Write>
void ExpectFailureLeavesFolderAsItWas(const std::string& name, const std::string& reasonStart,
                                      Write write) {
    TempDir dir;
    const std::string path = dir / name;
    const bool old = name.find('/') == std::string::npos;
    if (old) {
        std::ofstream(path, std::ios::binary) << "old";
    }
    std::string reason;
    EXPECT_FALSE(write(path.c_str(), reason));
    EXPECT_EQ(reason.rfind(reasonStart + path + ": ", 0), 0u) << reason;
    if (old) {
        EXPECT_EQ(ReadWholeFile(path), "old");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{name});
    } else {
        EXPECT_TRUE(dir.Entries().empty());
    }
}
