// Writes the program's icon (res/AppIcon.cpp) as a Windows .ico: one 32 x 32 image of 256
// colours with its transparency mask, as the icon group IDR_MAINFRAME holds it.
// Run tools/ico/make-ico.sh to remake res/win32/layercopier.ico.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "res/AppIcon.h"

namespace {
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-ico <out.ico>\n");
        return 2;
    }
    const IconImage& icon = AppIcon();
    const int w = icon.width;
    const int h = icon.height;
    const std::size_t count = static_cast<std::size_t>(w) * h;

    // Colour table: entry 0 is black, under the transparent pixels; then each colour once.
    std::vector<std::uint32_t> colours{0};
    std::vector<std::uint8_t> index(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t argb = icon.argb[i];
        if ((argb >> 24) == 0) {
            continue;
        }
        const std::uint32_t rgb = argb & 0xFFFFFF;
        std::size_t at = 1;
        while (at < colours.size() && colours[at] != rgb) {
            ++at;
        }
        if (at == colours.size()) {
            if (colours.size() == 256) {
                std::fprintf(stderr, "make-ico: the picture has more than 255 colours\n");
                return 1;
            }
            colours.push_back(rgb);
        }
        index[i] = static_cast<std::uint8_t>(at);
    }

    const std::size_t xorRow = (static_cast<std::size_t>(w) + 3) / 4 * 4;
    const std::size_t andRow = (static_cast<std::size_t>(w) + 31) / 32 * 4;
    const std::uint32_t imageBytes =
        static_cast<std::uint32_t>(40 + 256 * 4 + xorRow * h + andRow * h);

    std::vector<std::uint8_t> out;
    Put16(out, 0);                               // ICONDIR
    Put16(out, 1);                               // icon
    Put16(out, 1);                               // one image
    out.push_back(static_cast<std::uint8_t>(w)); // ICONDIRENTRY
    out.push_back(static_cast<std::uint8_t>(h));
    out.push_back(0); // 256 colours
    out.push_back(0);
    Put16(out, 1); // planes
    Put16(out, 8); // bits per pixel
    Put32(out, imageBytes);
    Put32(out, 22); // the image follows the directory

    Put32(out, 40); // BITMAPINFOHEADER; the height counts the colour image and the mask
    Put32(out, static_cast<std::uint32_t>(w));
    Put32(out, static_cast<std::uint32_t>(h * 2));
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0); // BI_RGB
    Put32(out, static_cast<std::uint32_t>(xorRow * h + andRow * h));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t rgb = i < colours.size() ? colours[i] : 0;
        out.push_back(static_cast<std::uint8_t>(rgb));       // blue
        out.push_back(static_cast<std::uint8_t>(rgb >> 8));  // green
        out.push_back(static_cast<std::uint8_t>(rgb >> 16)); // red
        out.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) { // bottom row first
        for (std::size_t x = 0; x < xorRow; ++x) {
            out.push_back(x < static_cast<std::size_t>(w) ? index[y * w + x] : 0);
        }
    }
    for (int y = h - 1; y >= 0; --y) { // a set bit lets the background through
        std::vector<std::uint8_t> row(andRow, 0);
        for (int x = 0; x < w; ++x) {
            if ((icon.argb[static_cast<std::size_t>(y) * w + x] >> 24) == 0) {
                row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
        }
        out.insert(out.end(), row.begin(), row.end());
    }

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "make-ico: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
