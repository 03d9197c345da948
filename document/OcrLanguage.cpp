/*
 * Checks a language setting and the data files it needs on disk. CheckOcrLanguage validates the
 * whole setting before it builds any path from it, then looks for one file per name and stops at
 * the first that is missing.
 */
#include "document/Ocr.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {
constexpr char kDebianDataFolder[] = "/usr/share/tesseract-ocr/5/tessdata";
} // namespace

bool IsValidOcrLanguage(const std::string& text) {
    // Refuses settings that would hold an empty name, such as "+eng", "eng+" or "eng++deu".
    if (text.empty() || text.front() == '+' || text.back() == '+' ||
        text.find("++") != std::string::npos) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '+';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string OcrDataFolder() {
    const char* prefix = std::getenv("TESSDATA_PREFIX");
    // A variable that is set but empty counts as not set.
    return prefix != nullptr && *prefix != '\0' ? prefix : kDebianDataFolder;
}

bool CheckOcrLanguage(const std::string& lang, const std::string& folder, std::string& error) {
    if (!IsValidOcrLanguage(lang)) {
        error = "\"" + lang +
                "\" is not a language setting for text recognition: give names "
                "such as eng, or eng+deu.";
        return false;
    }
    std::size_t start = 0;
    // For "eng+deu" the names end at 3 and 7; start then becomes 8, past the size of 7, and the
    // loop ends.
    while (start <= lang.size()) {
        std::size_t end = lang.find('+', start);
        if (end == std::string::npos) {
            end = lang.size();
        }
        const std::string name = lang.substr(start, end - start);
        std::string package = name;
        for (char& c : package) {
            // Only the package name changes, chi_sim to chi-sim; the file name keeps the setting's
            // spelling.
            c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        const std::filesystem::path file = std::filesystem::path(folder) / (name + ".traineddata");
        // With an error code the test does not throw: a path that cannot be examined counts as
        // missing.
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(file, ignored)) {
            error = "The text recognition data for the language \"" + name + "\" is missing (" +
                    file.string() + "). Install the Debian package tesseract-ocr-" + package + ".";
            return false;
        }
        start = end + 1;
    }
    return true;
}
