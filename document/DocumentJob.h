// Makes a run's document on a thread of its own, so that the window that started it stays
// responsive. The window polls Status() from a timer (the platform layer's windows live on one
// thread) to show the progress and to learn that the job has ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/PdfDocument.h"

struct DocumentRequest {
    std::vector<DocumentPage> pages;
    std::string path; // the PDF to write
    std::string producer;
    bool searchable = false;
    std::string ocrLang = "eng";
    std::string ocrDataFolder;             // empty: Tesseract's default folder (document/Ocr.h)
    int ocrThreads = 0;                    // 0: one per core
    FrameReader readFrame = ReadFileBytes; // every pass reads the frames through it
};

// The document's file name for a run's image base: "C:\buffer" gives "C:\buffer.pdf".
std::string DocumentPathFor(const std::string& imageBase);

// Does the whole job on the calling thread: the kind and size of pages that do not state them,
// text recognition when asked, then the PDF. done counts the pages of the current phase;
// recognising is true during recognition. Each phase looks at cancel between pages and ends the
// job, false with "cancelled", leaving no file.
bool MakeDocument(const DocumentRequest& request, std::atomic<std::size_t>& done,
                  std::atomic<bool>& recognising, const std::atomic<bool>& cancel,
                  std::string& error);

class DocumentJob {
public:
    struct Status {
        bool finished = false;
        bool succeeded = false;
        bool recognising = false; // reading the text of the pages, before writing them
        std::size_t done = 0;
        std::size_t total = 0;
        std::string error; // when finished without success
    };

    // Starts the job's thread; throws std::system_error when it cannot. Nothing the job throws
    // reaches the program: it ends the job as failed, the reason in Status::error.
    explicit DocumentJob(DocumentRequest request);
    // Cancels the job and waits for it: a cancelled document leaves no file behind.
    ~DocumentJob();
    DocumentJob(const DocumentJob&) = delete;
    DocumentJob& operator=(const DocumentJob&) = delete;

    Status Poll() const;
    const std::string& Path() const { return m_request.path; }

private:
    void Run();

    const DocumentRequest m_request;
    std::atomic<std::size_t> m_done{0};
    std::atomic<bool> m_recognising{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    mutable std::mutex m_lock; // guards m_succeeded and m_error
    bool m_succeeded = false;
    std::string m_error;
    std::thread m_thread; // last: it starts once everything above is ready
};
