/*
 * Settles and checks what a page states of its image. LearnKindAndSize fills gaps by reading the
 * frame and describing its bytes; MatchesPage compares a description with what the page states,
 * which shows up a replaced file. Both use KindOf, so an encoding maps to the same kind in either
 * place.
 */
#include "document/DocumentPage.h"

namespace {

const char* KindName(FrameKind kind) {
    switch (kind) {
    case FrameKind::Bmp:
        return "BMP";
    case FrameKind::Jpeg:
        return "JPEG";
    case FrameKind::Png:
        return "PNG";
    case FrameKind::Unknown:
        break;
    }
    return "unknown";
}

std::string Describe(FrameKind kind, int width, int height) {
    return std::string(KindName(kind)) + " image of " + std::to_string(width) + " x " +
           std::to_string(height);
}

} // namespace

bool KindAndSizeKnown(const DocumentPage& page) {
    return page.kind != FrameKind::Unknown && page.width > 0 && page.height > 0;
}

FrameKind KindOf(const FrameImage& image) {
    switch (image.encoding) {
    case FrameImage::Encoding::Dct:
        return FrameKind::Jpeg;
    case FrameImage::Encoding::PngFlate:
        return FrameKind::Png;
    case FrameImage::Encoding::Samples:
        return FrameKind::Bmp;
    }
    return FrameKind::Unknown;
}

// A page still Unknown or 0 x 0 fails against a described image, so its gaps must be filled by
// LearnKindAndSize first.
bool MatchesPage(const DocumentPage& page, const FrameImage& image, std::string& error) {
    const FrameKind kind = KindOf(image);
    if (kind == page.kind && image.width == page.width && image.height == page.height) {
        return true;
    }
    error = page.file + ": the file now holds a " + Describe(kind, image.width, image.height) +
            ", not the " + Describe(page.kind, page.width, page.height) +
            " that was saved; it was replaced after the run saved it";
    return false;
}

bool LearnKindAndSize(std::vector<DocumentPage>& pages, const FrameReader& read,
                      const std::function<bool()>& stop, std::string& error) {
    for (DocumentPage& page : pages) {
        // A page that states only some of the three values counts as unknown, and all three are
        // then taken from the file.
        if (KindAndSizeKnown(page)) {
            continue;
        }
        if (stop && stop()) {
            error = "cancelled";
            return false;
        }
        std::string bytes;
        FrameImage image;
        if (!read(page.file, bytes, error)) {
            return false;
        }
        if (!DescribeFrameImage(bytes, image, error)) {
            // DescribeFrameImage gives reasons without a file name, so it is added here. Pages
            // filled in before a failure keep their values.
            error = page.file + ": " + error;
            return false;
        }
        page.kind = KindOf(image);
        page.width = image.width;
        page.height = image.height;
    }
    return true;
}
