/*
 * Reads the arguments of a run in two passes that share the table kOptions. ParseRunArguments
 * checks names and form and keeps the values as text, which needs no knowledge of the desktop.
 * ApplyRunOptions then looks each option up again and lets its function check the value against
 * the capabilities and write it into a copy of the settings. A function that refuses a value
 * leaves the broken rule as text, which becomes the end of the error message.
 */
#include "cli/RunOptions.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <utility>

#include "base/Keys.h"
#include "config/KeySetting.h"
#include "desktop/Desktop.h"
#include "document/Ocr.h"

namespace {
// The longest pause a run waits between a key and the next grab: a day.
constexpr std::int64_t kMaxPauseMs = 24LL * 60 * 60 * 1000;

// A whole number from low to high, written in decimal digits with an optional minus sign.
bool ReadNumber(const std::string& text, std::int64_t low, std::int64_t high,
                std::int32_t& number) {
    // Twelve characters are enough for any 32-bit number, as -2147483648 has eleven, and too few
    // to overflow strtoll.
    if (text.empty() || text.size() > 12) {
        return false;
    }
    // The digits are checked by hand because strtoll would also take leading spaces and a plus
    // sign.
    for (std::size_t i = text[0] == '-' ? 1 : 0; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    // A lone minus sign passes the loop above, which starts after it and finds nothing to refuse.
    if (text == "-") {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return false;
    }
    // The cast loses nothing as long as the caller's limits fit in 32 bits. The number is written
    // only on success.
    number = static_cast<std::int32_t>(value);
    return true;
}

// "X,Y,W,H": the corner from the window's outer top-left corner, and a size a grab can take.
bool ReadRect(const std::string& text, CaptureSettings& s) {
    std::int32_t parts[4] = {};
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',', from);
        // The first three parts must end at a comma and the fourth must not, so "1,2,3" fails at
        // its third part and "1,2,3,4,5" at its fourth.
        if ((i < 3) != (comma != std::string::npos)) {
            return false;
        }
        const std::string part = text.substr(from, i < 3 ? comma - from : std::string::npos);
        // A corner may be 0 but a side may not: "0,0,640,480" reads, while "0,0,0,480" fails at
        // the third part.
        const std::int64_t low = i < 2 ? 0 : 1;
        const std::int64_t high = i < 2 ? INT32_MAX : kMaxGrabSide;
        if (!ReadNumber(part, low, high, parts[i])) {
            return false;
        }
        // After the fourth part comma is npos and the sum wraps round to 0, which is not used
        // because the loop ends.
        from = comma + 1;
    }
    // Two sides within their limits can still be too much together: 32767 x 32767 is nearly four
    // times the 268435456 pixels allowed. The product is taken in 64 bits.
    if (std::int64_t{parts[2]} * parts[3] > kMaxGrabPixels) {
        return false;
    }
    // Stored only when all four parts have passed, so a refused rectangle changes nothing.
    s.m_nX = parts[0];
    s.m_nY = parts[1];
    s.m_nW = parts[2];
    s.m_nH = parts[3];
    return true;
}

// One of the words, as its code.
bool ReadWord(const std::string& text,
              std::initializer_list<std::pair<const char*, std::int32_t>> words,
              std::int32_t& code) {
    // The match is exact, so "PNG" is not "png"; without a match the code keeps its value.
    for (const auto& [word, value] : words) {
        if (text == word) {
            code = value;
            return true;
        }
    }
    return false;
}

// Keys as the configuration dialog reads them; "none" (the first key only) for no key.
bool ReadKeys(const std::string& text, bool noneAllowed, const Capabilities& can,
              std::string& stored, std::string& rule) {
    // No key is stored as an empty text. For the next key, where none is not allowed, the word
    // goes on to ReadKeySetting like any other text.
    if (noneAllowed && MeansNoKey(text)) {
        stored.clear();
        return true;
    }
    KeySequence keys;
    std::string why;
    if (!ReadKeySetting(text, can, keys, why)) {
        // The particular reason comes first and the general form after it; none is offered only
        // where it is allowed.
        rule = why + (noneAllowed ? "; keys are keysym names with modifiers, as ctrl+Home or "
                                    "\"g g\", or none"
                                  : "; keys are keysym names with modifiers, as ctrl+Home or "
                                    "\"g g\"");
        return false;
    }
    // Stored as DescribeKeys writes the keys, not as they were typed, which is also what the
    // dialog stores.
    stored = DescribeKeys(keys);
    return true;
}

// What an option does to the record: true when the value is taken; false with the rule it
// broke (the caller names the option and the value).
using Apply = std::function<bool(const std::string& value, const Capabilities& can,
                                 CaptureSettings& s, std::string& rule)>;

// One option: its name without the dashes, whether a value must follow, and what it does to the
// record. A function that can fail has to set the rule, or the error message ends without a
// reason.
struct OptionRule {
    const char* name;
    bool takesValue;
    Apply apply;
};

// The target options are absent because ParseRunArguments handles them itself. A row added here is
// known to both passes.
const OptionRule kOptions[] = {
    {"rect", true,
     [](const std::string& v, const Capabilities&, CaptureSettings& s, std::string& rule) {
         // The rule is filled in before the check and is read only if the check fails.
         rule = "must be X,Y,W,H: X and Y from 0, W and H from 1 to 32767, W x H at most "
                "268435456 pixels";
         return ReadRect(v, s);
     }},
    {"out", true,
     [](const std::string& v, const Capabilities&, CaptureSettings& s, std::string& rule) {
         rule = "must name the frames' path and file name start, e.g. /tmp/page";
         if (v.empty()) {
             return false;
         }
         s.m_sImgBase = v;
         return true;
     }},
    {"format", true,
     [](const std::string& v, const Capabilities&, CaptureSettings& s, std::string& rule) {
         rule = "must be bmp, jpg or png";
         return ReadWord(
             v, {{"bmp", IMAGE_TYPE_BMP}, {"jpg", IMAGE_TYPE_JPG}, {"png", IMAGE_TYPE_PNG}},
             s.m_nImgType);
     }},
    {"quality", true,
     [](const std::string& v, const Capabilities&, CaptureSettings& s, std::string& rule) {
         rule = "must be a whole number from 1 to 100";
         return ReadNumber(v, 1, 100, s.m_nJpgQuality);
     }},
    {"png-level", true,
     [](const std::string& v, const Capabilities&, CaptureSettings& s, std::string& rule) {
         rule = "must be 1 (fast), 2 or 3 (small)";
         return ReadNumber(v, 1, 3, s.m_nPngLevel);
     }},
    {"pause", true,
     [](const std::string& v, const Capabilities&, CaptureSettings& s, std::string& rule) {
         rule = "must be a whole number of milliseconds from 0 to 86400000";
         return ReadNumber(v, 0, kMaxPauseMs, s.m_nPause);
     }},
    {"auto-pause", false,
     [](const std::string&, const Capabilities&, CaptureSettings& s, std::string&) {
         s.m_bAutoPause = 1;
         return true;
     }},
    {"no-auto-pause", false,
     [](const std::string&, const Capabilities&, CaptureSettings& s, std::string&) {
         s.m_bAutoPause = 0;
         return true;
     }},
    {"first-key", true,
     [](const std::string& v, const Capabilities& can, CaptureSettings& s, std::string& rule) {
         return ReadKeys(v, true, can, s.m_sFirstKey, rule);
     }},
    {"next-key", true,
     [](const std::string& v, const Capabilities& can, CaptureSettings& s, std::string& rule) {
         return ReadKeys(v, false, can, s.m_sNextKey, rule);
     }},
    {"stop", true,
     [](const std::string& v, const Capabilities&, CaptureSettings& s, std::string& rule) {
         rule = "must be title or picture";
         return ReadWord(v, {{"title", STOP_RULE_TITLE}, {"picture", STOP_RULE_PICTURE}},
                         s.m_nStopRule);
     }},
    {"max-frames", true,
     [](const std::string& v, const Capabilities&, CaptureSettings& s, std::string& rule) {
         rule = "must be a whole number from 0 (no limit) to 2147483647";
         return ReadNumber(v, 0, INT32_MAX, s.m_nMaxFrames);
     }},
    {"document", true,
     [](const std::string& v, const Capabilities& can, CaptureSettings& s, std::string& rule) {
         // Read into a local first, so that a kind this build cannot make does not reach the
         // record.
         std::int32_t kind = DOCUMENT_NONE;
         rule = "must be none, pdf or searchable";
         if (!ReadWord(v,
                       {{"none", DOCUMENT_NONE},
                        {"pdf", DOCUMENT_PDF},
                        {"searchable", DOCUMENT_SEARCHABLE_PDF}},
                       kind)) {
             return false;
         }
         // The word was right but the build lacks the means, so the rule about the words is
         // replaced by that reason.
         if ((kind == DOCUMENT_PDF && !can.pdf) || (kind == DOCUMENT_SEARCHABLE_PDF && !can.ocr)) {
             rule = "this build cannot make that document";
             return false;
         }
         s.m_nDocument = kind;
         return true;
     }},
    {"ocr-lang", true,
     [](const std::string& v, const Capabilities&, CaptureSettings& s, std::string& rule) {
         rule = "must be one or more names of Tesseract's languages, joined by '+': eng, "
                "deu, eng+deu";
         // The dialog makes the same check, as the language names a data file.
         if (!IsValidOcrLanguage(v)) {
             return false;
         }
         s.m_sOcrLang = v;
         return true;
     }},
    {"log", false,
     [](const std::string&, const Capabilities&, CaptureSettings& s, std::string&) {
         s.m_bRunLog = 1;
         return true;
     }},
    {"no-log", false,
     [](const std::string&, const Capabilities&, CaptureSettings& s, std::string&) {
         s.m_bRunLog = 0;
         return true;
     }},
};

// The pointer leads into the constant table and stays valid; null means that the name is unknown.
const OptionRule* FindOption(const std::string& name) {
    for (const OptionRule& rule : kOptions) {
        if (name == rule.name) {
            return &rule;
        }
    }
    return nullptr;
}

// The option's name and, for "--name=value", the value written with it.
void SplitOption(const std::string& arg, std::string& name, std::string& value, bool& joined) {
    // Only the first '=' splits, so "--title=a=b" gives the name title and the value "a=b".
    const std::size_t equals = arg.find('=');
    joined = equals != std::string::npos;
    // In "--out=/tmp/p" the '=' is at 5, so three characters are taken from position 2. The caller
    // has made sure that something follows the dashes.
    name = arg.substr(2, joined ? equals - 2 : std::string::npos);
    value = joined ? arg.substr(equals + 1) : std::string();
}
} // namespace

bool ParseRunArguments(const std::vector<std::string>& args, RunOptions& options,
                       std::string& error) {
    // Whatever the caller's record held is dropped; without a target option it stays at Click.
    options = RunOptions{};
    bool targetGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This also refuses a bare "--" and options with a single dash.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            error = "unexpected argument '" + arg + "'";
            return false;
        }
        std::string name, value;
        bool joined = false;
        SplitOption(arg, name, value, joined);
        const bool isTarget = name == "window" || name == "title" || name == "click";
        const OptionRule* rule = isTarget ? nullptr : FindOption(name);
        if (!isTarget && rule == nullptr) {
            error = "unknown option '--" + name + "'";
            return false;
        }
        const bool takesValue = isTarget ? name != "click" : rule->takesValue;
        // joined tells "--log=" from "--log", although the value is empty in both.
        if (!takesValue && joined) {
            error = "--" + name + " takes no value";
            return false;
        }
        if (takesValue && !joined) {
            if (i + 1 == args.size()) {
                error = "--" + name + " needs a value";
                return false;
            }
            // The next argument is the value whatever it looks like, so "--title --log" looks for
            // the title text "--log"; moving i on keeps it from being read as an option.
            value = args[++i];
        }
        if (isTarget) {
            // A second target is refused even if it repeats the first.
            if (targetGiven) {
                error = "--" + name +
                        ": the target is given once, by --window, --title or "
                        "--click";
                return false;
            }
            targetGiven = true;
            options.targetBy = name == "window"  ? TargetBy::Window
                               : name == "title" ? TargetBy::Title
                                                 : TargetBy::Click;
            options.target = value;
            continue;
        }
        options.settings.push_back({name, value});
    }
    // Only the form is tested here; the id stays text, and FindTarget reads it again and looks for
    // the window.
    if (options.targetBy == TargetBy::Window) {
        WindowId ignored = kNoWindow;
        if (!ParseWindowId(options.target, ignored)) {
            error = "--window '" + options.target +
                    "': must be a window id as `layercopier windows` prints it";
            return false;
        }
    }
    // An empty text is found in every title, so it would choose nothing.
    if (options.targetBy == TargetBy::Title && options.target.empty()) {
        error = "--title '': must be some text of the target's title";
        return false;
    }
    return true;
}

bool ApplyRunOptions(const RunOptions& options, const Capabilities& can, CaptureSettings& settings,
                     std::string& error) {
    // The work is done on a copy, so if the third option is refused, the first two have not
    // reached the caller's record either.
    CaptureSettings changed = settings;
    // Applied in the order given, so the last one wins: "--log --no-log" leaves the log off.
    for (const RunOptions::Setting& given : options.settings) {
        const OptionRule* rule = FindOption(given.option);
        std::string broken;
        if (rule == nullptr || !rule->apply(given.value, can, changed, broken)) {
            error = "--" + given.option + " '" + given.value + "': " + broken;
            return false;
        }
    }
    settings = changed;
    return true;
}
