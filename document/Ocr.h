// Reads the words in frames with Tesseract, several frames at once, one engine per thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "document/FrameImage.h"
#include "document/TextLayer.h"

// Whether text is a language setting Tesseract can be given: names of letters, digits and '_'
// joined by '+' ("eng", "eng+deu"). It becomes a file name, so nothing else is let through.
bool IsValidOcrLanguage(const std::string& text);

// The folder the language data is read from: $TESSDATA_PREFIX, or Debian's.
std::string OcrDataFolder();

// Whether every language of lang has its data file in folder. When one has not, error names it
// and the Debian package that brings it (tesseract-ocr-deu for deu).
bool CheckOcrLanguage(const std::string& lang, const std::string& folder, std::string& error);

struct OcrJob {
    std::vector<std::string> files; // the frames, in page order
    std::string lang = "eng";
    std::string dataFolder;         // empty: OcrDataFolder()
    int threads = 0;                // 0: one per core
    std::function<void()> pageDone; // called from the worker threads, once a page
    const std::atomic<bool>* cancel = nullptr;
    FrameReader readFrame = ReadFileBytes; // called from the worker threads
};

// Whether this build can recognise text (RecognizeFrames fails with a reason where it cannot).
bool OcrAvailable();

// One list of words for each file, each file read once. False with the reason when the language
// is missing, a frame cannot be read, the job was cancelled, or a worker thread met an exception
// (caught there: "out of memory" and the like).
bool RecognizeFrames(const OcrJob& job, std::vector<PageWords>& pages, std::string& error);
