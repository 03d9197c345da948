// Writes one PDF from the frames of a run: a page per frame at 96 dpi (100 % zoom shows it
// 1:1), each frame's image as its file holds it (document/FrameImage.h), an outline entry for
// each run of frames with the same title, and the document information (title, producer,
// creation date). Optionally an invisible text layer on each page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/DocumentPage.h"
#include "document/TextLayer.h"

struct PdfContent {
    std::vector<DocumentPage> pages;
    std::string producer;
    // Empty, or one list of words for each page.
    std::vector<PageWords> text;
    FrameReader readFrame = ReadFileBytes; // how the frames' files are read
};

// One outline entry: its title and the page (from 0) it points at.
struct OutlineEntry {
    std::string title;
    std::size_t page = 0;
    bool operator==(const OutlineEntry&) const = default;
};

// One entry for each run of pages with the same title, at its first page. An empty title gets
// the page's number, so that no entry is blank.
std::vector<OutlineEntry> OutlineOf(const std::vector<DocumentPage>& pages);

// Called as each page's image has been written, with the count so far; false stops the write.
using PageWritten = std::function<bool(std::size_t)>;

// Writes the document to path, only ever whole: a temporary file beside it, renamed at the end.
// Each frame file is read once, as its page is written; a page that does not state its image's
// kind and size is read once more before, to learn them. False, with what failed and why in
// error, when a frame cannot be read or is no longer the image its page states, the file cannot
// be written, pageWritten said stop, or anything threw; then no file of that name is new and
// none is left behind.
bool WritePdf(const PdfContent& content, const std::string& path, const PageWritten& pageWritten,
              std::string& error);

// Whether this build can write PDF files (WritePdf fails with a reason where it cannot).
bool PdfAvailable();

// The points a pixel spans at 96 dpi.
constexpr double kPointsPerPixel = 72.0 / 96.0;
