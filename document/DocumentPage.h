// A page of a run's document: the frame file the run saved, its title, and what the run knew of
// the image when it saved it, so that the document need not read the file to learn it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "document/FrameImage.h"

enum class FrameKind { Unknown, Bmp, Jpeg, Png };

struct DocumentPage {
    std::string file;  // the saved frame
    std::string title; // the target's title when it was saved
    // As saved; Unknown (and 0 x 0) when the caller did not say: learnt from the file then.
    FrameKind kind = FrameKind::Unknown;
    int width = 0; // pixels
    int height = 0;
};

// Whether the page states its image's kind and size.
bool KindAndSizeKnown(const DocumentPage& page);

// The kind of image a description is of.
FrameKind KindOf(const FrameImage& image);

// Whether the file still holds the image the page states. False, with a reason that names the
// file, when it was replaced by another kind or size of image after it was saved.
bool MatchesPage(const DocumentPage& page, const FrameImage& image, std::string& error);

// Fills in the kind and size of each page that does not state them, reading its file. Before
// each read stop() is asked; when it says so the pass ends, false with "cancelled".
bool LearnKindAndSize(std::vector<DocumentPage>& pages, const FrameReader& read,
                      const std::function<bool()>& stop, std::string& error);
