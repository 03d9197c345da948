// Writes the program's icon to standard output as a PAM image (RGB_ALPHA), which ImageMagick
// turns into the PNG that the desktop entry shows.
#include <cstdint>
#include <cstdio>

#include "res/AppIcon.h"

int main() {
    const IconImage& icon = AppIcon();
    std::printf("P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                icon.width, icon.height);
    for (int i = 0; i < icon.width * icon.height; ++i) {
        const std::uint32_t argb = icon.argb[i];
        const unsigned char rgba[4] = {
            static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8),
            static_cast<unsigned char>(argb), static_cast<unsigned char>(argb >> 24)};
        if (std::fwrite(rgba, 1, sizeof rgba, stdout) != sizeof rgba) {
            return 1;
        }
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
