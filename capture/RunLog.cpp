/*
 * Writes a run's log line by line: Begin creates the file and writes the header, Frame and Note
 * add lines, End writes the last one and closes. They all go through WriteLine, which flushes each
 * line and closes the file on a failure, so later calls fail until Begin opens a log again.
 * LogText cleans the variable text, so that a title or file name can neither break a line nor add
 * a field.
 */
#include "capture/RunLog.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

// Length of the valid UTF-8 sequence at text[i], 0 when there is none.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so no byte past the end is read: E2 82 at the end of the text
    // wants three bytes and gives 0.
    if (i + length > text.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}
} // namespace

// Valid sequences are copied whole, and control characters, tab and line feed among them, become
// spaces. A byte that starts no valid sequence becomes U+FFFD and the scan moves on by that one
// byte, so a cut-off E2 82 gives two replacements.
std::string LogText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceLength(text, i);
        if (length == 0) {
            out += kReplacement;
            ++i;
        } else if (length == 1 && (static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F)) {
            out += ' ';
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string RunLogPath(const std::string& imageBase) {
    return imageBase + ".log";
}

bool RunLog::Begin(const std::string& path, const std::vector<std::string>& header,
                   std::string& error) {
    m_file.reset();
    m_path = path;
    // Cleared so that an older error is not reported as this call's reason.
    errno = 0;
    // Binary mode, as WriteLine adds the line ends itself: text mode on Windows would turn its
    // "\r\n" into "\r\r\n". An existing log at the path is emptied.
    m_file.reset(std::fopen(path.c_str(), "wb"));
    if (!m_file) {
        error = "cannot create the run log " + path + ": " +
                (errno != 0 ? std::strerror(errno) : "unknown error");
        return false;
    }
    // Header lines are written as given, without LogText.
    for (const std::string& line : header) {
        if (!WriteLine(line, error)) {
            return false;
        }
    }
    return true;
}

bool RunLog::Frame(const SavedFrame& frame, std::string& error) {
    return WriteLine("frame " + std::to_string(frame.number) + "\t" + std::to_string(frame.ms) +
                         " ms\t" + LogText(frame.fileName) + "\t" + LogText(frame.title),
                     error);
}

bool RunLog::Note(const std::string& text, std::string& error) {
    return WriteLine("note: " + LogText(text), error);
}

bool RunLog::End(const RunEnd& end, std::string& error) {
    const bool written = WriteLine("end: " + LogText(end.Text()), error);
    // A failed WriteLine has already closed the file and set error.
    if (!m_file) {
        return false;
    }
    // Closing writes what is still buffered: its failure is the write's.
    const bool closed = std::fclose(m_file.release()) == 0;
    if (written && !closed) {
        error = "cannot write the run log " + m_path + ": " + std::strerror(errno);
    }
    return written && closed;
}

// Each line reaches the system at once: a run that crashes leaves its log up to that moment.
bool RunLog::WriteLine(const std::string& line, std::string& error) {
    if (!m_file) {
        error = "the run log " + m_path + " is not open";
        return false;
    }
    errno = 0;
#ifdef _WIN32
    const std::string text = line + "\r\n"; // as Windows' own text files end their lines
#else
    const std::string text = line + "\n";
#endif
    if (std::fwrite(text.data(), 1, text.size(), m_file.get()) != text.size() ||
        std::fflush(m_file.get()) != 0) {
        error = "cannot write the run log " + m_path + ": " +
                (errno != 0 ? std::strerror(errno) : "unknown error");
        // The log is given up here; calls after this one report it as not open.
        m_file.reset();
        return false;
    }
    return true;
}
