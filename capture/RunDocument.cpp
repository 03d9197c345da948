/*
 * Turns a run's settings and saved frames into a DocumentJob, and words that job's progress and
 * failure for the user. A null job means either that nothing was to be made or that the start
 * failed; only the second writes to error, so a caller telling them apart must pass it in empty.
 */
#include "capture/RunDocument.h"

#include <algorithm>
#include <exception>

#include "base/ProgramVersion.h"

namespace {
FrameKind FrameKindOf(ImageType type) {
    switch (type) {
    case ImageType::Jpeg:
        return FrameKind::Jpeg;
    case ImageType::Png:
        return FrameKind::Png;
    case ImageType::Bmp:
        break;
    }
    // A value outside the enumerators ends here too, as BMP.
    return FrameKind::Bmp;
}
} // namespace

std::unique_ptr<DocumentJob> StartRunDocument(const RunSettings& settings,
                                              const SavedFrames& frames, std::string& error) {
    if (settings.document == DocumentKind::None || frames.empty()) {
        return nullptr;
    }
    DocumentRequest request;
    request.pages.reserve(frames.size());
    for (const SavedFrame& frame : frames) {
        request.pages.push_back(
            {frame.fileName, frame.title, FrameKindOf(frame.type), frame.width, frame.height});
    }
    request.path = DocumentPathFor(settings.imageBase);
    request.producer = ProgramVersion();
    request.searchable = settings.document == DocumentKind::SearchablePdf;
    request.ocrLang = settings.ocrLang;
    // Copied because the request is moved into the job, while the failure text still needs the
    // path.
    const std::string path = request.path;
    try {
        return std::make_unique<DocumentJob>(std::move(request));
    } catch (const std::exception& e) {
        error = "The document could not be started:\n" + path + "\n\n" + e.what();
        return nullptr;
    }
}

std::string DocumentProgressText(const DocumentJob::Status& status) {
    // Shows one more than done, at most total: 2 of 10 done reads "3 of 10", 10 of 10 done stays
    // "10 of 10".
    const std::string page = std::to_string(std::min(status.done + 1, status.total)) + " of " +
                             std::to_string(status.total);
    return status.recognising ? "PDF: text of page " + page : "PDF: page " + page;
}

std::string DocumentFailureText(const std::string& path, const std::string& error) {
    return "The document could not be made:\n" + path + "\n\n" + error +
           "\n\nThe frames are saved as they were.";
}
