/*
 * Builds the opening lines of a run log as strings and writes nothing itself. The order is fixed:
 * program title, start time, target, a mark if the title is unknown, the settings as one line of
 * key=value pairs, and the image base last. Text from the settings passes through TextToUtf8 and
 * then LogText, so that a line break in a title cannot split a header line.
 */
#include "capture/RunLogHeader.h"

#include <ctime>

#include "base/Keys.h"
#include "base/TextToUtf8.h"
#include "capture/RunLog.h"

namespace {
// Gives "unknown" when localtime returns null or strftime returns 0, so the start line is there
// either way. With a four-digit year the text takes 19 characters, well within the 32 bytes.
std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char text[32] = "";
    if (local == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local) == 0) {
        return "unknown";
    }
    return text;
}

std::string Flag(bool on) {
    return on ? "1" : "0";
}

// The settings under the names and in the words config.txt stores them by.
std::string SettingsLine(const RunSettings& s) {
    std::string line = "settings:";
    const auto add = [&line](const char* key, const std::string& value) {
        line += std::string(" ") + key + "=" + value;
    };
    add("m_nX", std::to_string(s.x));
    add("m_nY", std::to_string(s.y));
    add("m_nW", std::to_string(s.w));
    add("m_nH", std::to_string(s.h));
    add("m_nImgType", std::to_string(static_cast<std::int32_t>(s.imageType)));
    add("m_nJpgQuality", std::to_string(s.jpegQuality));
    add("m_nPause", std::to_string(s.pauseMs));
    add("m_bAutoPause", Flag(s.autoPause));
    // Maps the rule back to its config.txt code, the reverse of what RunSettingsOf does.
    add("m_nStopRule",
        std::to_string(s.stopRule == StopRule::Picture ? STOP_RULE_PICTURE : STOP_RULE_TITLE));
    add("m_sFirstKey", s.firstKey.empty() ? "none" : DescribeKeys(s.firstKey));
    add("m_sNextKey", DescribeKeys(s.nextKey));
    add("m_nMaxFrames", std::to_string(s.maxFrames));
    return line;
}
} // namespace

std::vector<std::string> RunLogHeader(const RunSettings& settings, const std::string& target,
                                      bool titleKnown) {
    std::vector<std::string> lines{
        LogText(TextToUtf8(settings.programTitle)) + " run log",
        "start: " + LocalTimeNow(),
        "target: " + LogText(target), // titles are read as UTF-8
    };
    if (!titleKnown) {
        lines.push_back("title: unknown");
    }
    lines.push_back(LogText(TextToUtf8(SettingsLine(settings))));
    lines.push_back("m_sImgBase=" + LogText(TextToUtf8(settings.imageBase)));
    return lines;
}
