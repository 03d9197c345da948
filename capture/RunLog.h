// The run log: a plain UTF-8 text file (CRLF line ends on Windows) beside the frames that tells
// what a run did, written as the run goes, so that a crash leaves what happened up to it. A header,
// one line per saved frame, and "end: " with the reason the run ended. Each run replaces the log of
// the one before.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/RunEnd.h"

class RunLog {
public:
    // Creates (or empties) the file at path and writes the header lines. False with what failed
    // and why in error.
    bool Begin(const std::string& path, const std::vector<std::string>& header, std::string& error);
    // "frame <number>\t<ms> ms\t<file name>\t<title>".
    bool Frame(const SavedFrame& frame, std::string& error);
    // "note: <text>": something about the run as a whole, such as where its pixels came from.
    bool Note(const std::string& text, std::string& error);
    // "end: <reason>", then the file is closed.
    bool End(const RunEnd& end, std::string& error);

    bool Open() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }

private:
    bool WriteLine(const std::string& line, std::string& error);

    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> m_file;
    std::string m_path;
};

// The log's file for a base path: the base with ".log" (C:\buffer gives C:\buffer.log).
std::string RunLogPath(const std::string& imageBase);

// Text as a log line may hold it: valid UTF-8 (each byte of a broken sequence becomes U+FFFD)
// and no control characters (each becomes a blank), so that one frame stays one line.
std::string LogText(const std::string& text);
