/*
 * Makes a PDF from saved frames in up to three phases: missing kinds and sizes are learnt, text is
 * recognised when asked, then the file is written. MakeDocument runs them on the calling thread;
 * DocumentJob calls it on a thread of its own. Progress reaches Poll through atomics, the outcome
 * through two fields under m_lock, and m_finished is set last so that Poll reads the outcome only
 * once it is final.
 */
#include "document/DocumentJob.h"

#include "document/ExceptionText.h"
#include "document/Ocr.h"

std::string DocumentPathFor(const std::string& imageBase) {
    return imageBase + ".pdf";
}

namespace {

bool Phases(const DocumentRequest& request, std::atomic<std::size_t>& done,
            std::atomic<bool>& recognising, const std::atomic<bool>& cancel, std::string& error) {
    PdfContent content;
    // A copy, since learning fills the pages in; the request stays untouched and Poll can take its
    // page count without a lock.
    content.pages = request.pages;
    content.producer = request.producer;
    content.readFrame = request.readFrame;
    if (!LearnKindAndSize(
            content.pages, request.readFrame, [&cancel] { return cancel.load(); }, error)) {
        return false;
    }
    if (request.searchable) {
        OcrJob ocr;
        for (const DocumentPage& page : request.pages) {
            ocr.files.push_back(page.file);
        }
        ocr.lang = request.ocrLang;
        ocr.dataFolder = request.ocrDataFolder;
        ocr.threads = request.ocrThreads;
        ocr.pageDone = [&done] { ++done; };
        ocr.cancel = &cancel;
        ocr.readFrame = request.readFrame;
        recognising = true;
        const bool read = RecognizeFrames(ocr, content.text, error);
        recognising = false;
        if (!read) {
            return false;
        }
        // Writing counts the same pages from the start again; otherwise recognition's full count
        // would stand as pages written.
        done = 0;
    }
    // Catches a cancel that came after the last phase's own check; MakeDocument words the error.
    if (cancel) {
        return false;
    }
    return WritePdf(
        content, request.path,
        [&](std::size_t written) {
            done = written;
            return !cancel.load();
        },
        error);
}

} // namespace

bool MakeDocument(const DocumentRequest& request, std::atomic<std::size_t>& done,
                  std::atomic<bool>& recognising, const std::atomic<bool>& cancel,
                  std::string& error) {
    const bool made = Phases(request, done, recognising, cancel, error);
    // A cancel that comes once the PDF is written leaves made true, and the job still succeeds.
    if (!made && cancel) {
        error = "cancelled"; // whatever the phase that saw it calls it
    }
    return made;
}

DocumentJob::DocumentJob(DocumentRequest request)
    : m_request(std::move(request)), m_thread([this] { Run(); }) {}

DocumentJob::~DocumentJob() {
    // Set before the join, which would otherwise wait for the whole document.
    m_cancel = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void DocumentJob::Run() {
    std::string error;
    bool made = false;
    try {
        made = MakeDocument(m_request, m_done, m_recognising, m_cancel, error);
    } catch (...) {
        // Out of the thread it would end the program; the document alone has failed.
        made = false;
        error = CurrentExceptionText();
    }
    m_recognising = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_succeeded = made;
        m_error = std::move(error);
    }
    m_finished = true;
}

DocumentJob::Status DocumentJob::Poll() const {
    Status status;
    status.finished = m_finished.load();
    status.recognising = m_recognising.load();
    status.done = m_done.load();
    status.total = m_request.pages.size();
    if (status.finished) {
        std::lock_guard<std::mutex> lock(m_lock);
        status.succeeded = m_succeeded;
        status.error = m_error;
    }
    return status;
}
