// The command line both sample targets (X11 and Win32) take, parsed the same way for both.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sample_target {

struct Options {
    int layers = 0;
    std::vector<std::string> titles;
    int width = 320;
    int height = 240;
    int x = 100;
    int y = 100;
    std::string logPath;
    int reactDelayMs = 0;
    bool netWmName = true;
    // Page Down (or the next key) on the last layer goes back to the first, as many viewers do.
    bool wrap = false;
    // The title stays the first layer's whatever the layer, as in document viewers.
    bool staticTitle = false;
    // The keys that move to the first and to the next layer, as key descriptions (base/Keys.h:
    // "ctrl+Home", "g g").
    std::string firstKey = "Home";
    std::string nextKey = "Next";
    // The layer shown at start, from 1 (a viewer opened on some page).
    int startLayer = 1;
    // How long after the title changes the new layer's pixels follow (a slow renderer).
    int drawDelayMs = 0;
    // The layer whose pixels each layer shows (from 0); a layer past the list shows its own.
    // A document with a repeated page: a blank separator, a cover shown again.
    std::vector<int> looks;
    // A window with an alpha channel (a 32-bit visual), drawn opaque (X11 only).
    bool argb = false;
};

// The layer whose pixels the layer shows.
inline int LookOf(const Options& options, int layer) {
    return layer >= 0 && layer < static_cast<int>(options.looks.size())
               ? options.looks[static_cast<std::size_t>(layer)]
               : layer;
}

inline bool ParsePair(const char* text, char separator, int& a, int& b) {
    char* end = nullptr;
    const long first = std::strtol(text, &end, 10);
    if (end == text || *end != separator) {
        return false;
    }
    const char* second = end + 1;
    const long last = std::strtol(second, &end, 10);
    if (end == second || *end != '\0' || first < -32768 || first > 32767 || last < -32768 ||
        last > 32767) {
        return false;
    }
    a = static_cast<int>(first);
    b = static_cast<int>(last);
    return true;
}

inline bool ParseCount(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || n < low || n > high) {
        return false;
    }
    value = static_cast<int>(n);
    return true;
}

enum class Parsed { Run, Help, UsageError };

// usage is printed for --help (to out) and after a usage error (to err). extraFlag takes a
// flag without a value that one target alone knows and says whether it was one.
inline Parsed ParseOptions(int argc, char** argv, const char* usage, Options& options,
                           std::FILE* out, std::FILE* err,
                           const std::function<bool(const std::string&, Options&)>& extraFlag) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            if (out != nullptr) {
                std::fputs(usage, out);
            }
            return Parsed::Help;
        }
        if (arg == "--wrap") {
            options.wrap = true;
            continue;
        }
        if (arg == "--static-title") {
            options.staticTitle = true;
            continue;
        }
        if (extraFlag && extraFlag(arg, options)) {
            continue;
        }
        if (i + 1 >= argc) {
            if (err != nullptr) {
                std::fprintf(err, "sample-target: %s needs a value\n%s", arg.c_str(), usage);
            }
            return Parsed::UsageError;
        }
        const char* value = argv[++i];
        bool ok = true;
        if (arg == "--layers") {
            ok = ParseCount(value, 1, 100000, options.layers);
        } else if (arg == "--titles") {
            const std::string list = value;
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = list.find(',', start);
                options.titles.push_back(list.substr(start, comma - start));
                if (comma == std::string::npos) {
                    break;
                }
                start = comma + 1;
            }
        } else if (arg == "--looks") {
            // Layer numbers from 1, as the titles count them.
            const std::string list = value;
            std::size_t start = 0;
            for (;;) {
                const std::size_t comma = list.find(',', start);
                int look = 0;
                ok = ok && ParseCount(list.substr(start, comma - start).c_str(), 1, 100000, look);
                options.looks.push_back(look - 1);
                if (comma == std::string::npos) {
                    break;
                }
                start = comma + 1;
            }
        } else if (arg == "--title") {
            options.titles.emplace_back(value);
        } else if (arg == "--size") {
            ok = ParsePair(value, 'x', options.width, options.height) && options.width > 0 &&
                 options.height > 0;
        } else if (arg == "--pos") {
            ok = ParsePair(value, ',', options.x, options.y);
        } else if (arg == "--log") {
            options.logPath = value;
        } else if (arg == "--react-delay") {
            ok = ParseCount(value, 0, 600000, options.reactDelayMs);
        } else if (arg == "--draw-delay") {
            ok = ParseCount(value, 0, 600000, options.drawDelayMs);
        } else if (arg == "--next-key") {
            options.nextKey = value;
            ok = !options.nextKey.empty();
        } else if (arg == "--start-layer") {
            ok = ParseCount(value, 1, 100000, options.startLayer);
        } else if (arg == "--first-key") {
            options.firstKey = value;
            ok = !options.firstKey.empty();
        } else {
            if (err != nullptr) {
                std::fprintf(err, "sample-target: unknown option %s\n%s", arg.c_str(), usage);
            }
            return Parsed::UsageError;
        }
        if (!ok) {
            if (err != nullptr) {
                std::fprintf(err, "sample-target: bad value for %s: %s\n", arg.c_str(), value);
            }
            return Parsed::UsageError;
        }
    }
    if (options.layers == 0) {
        options.layers = options.titles.empty() ? 3 : static_cast<int>(options.titles.size());
    }
    if (options.startLayer > options.layers) {
        if (err != nullptr) {
            std::fprintf(err, "sample-target: --start-layer is past the last layer\n");
        }
        return Parsed::UsageError;
    }
    return Parsed::Run;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using LogFile = std::unique_ptr<std::FILE, FileCloser>;

// Parses the command line and opens the log (appending). -1 to go on, else the exit status.
inline int StartUp(int argc, char** argv, const char* usage,
                   const std::function<bool(const std::string&, Options&)>& extraFlag,
                   Options& options, LogFile& log) {
    const Parsed parsed = ParseOptions(argc, argv, usage, options, stdout, stderr, extraFlag);
    if (parsed != Parsed::Run) {
        return parsed == Parsed::Help ? 0 : 2;
    }
    if (!options.logPath.empty()) {
        // Binary: the same line ends on every system.
        log.reset(std::fopen(options.logPath.c_str(), "ab"));
        if (!log) {
            std::perror(options.logPath.c_str());
            return 1;
        }
    }
    return -1;
}

// The title of a layer counted from 0: the one given, else "Layer n of N".
inline std::string LayerTitle(const Options& options, int layer) {
    if (layer < static_cast<int>(options.titles.size())) {
        return options.titles[layer];
    }
    return "Layer " + std::to_string(layer + 1) + " of " + std::to_string(options.layers);
}

// The layer that a key press leads to from layer: the first key gives the first, the next key
// the next one (on the last: the first with --wrap, else the last again); other keys change
// nothing.
inline int LayerAfterKey(const Options& options, int layer, bool home, bool next) {
    if (home) {
        return 0;
    }
    if (!next) {
        return layer;
    }
    if (layer + 1 < options.layers) {
        return layer + 1;
    }
    return options.wrap ? 0 : layer;
}

// The title the window shows on a layer.
inline std::string ShownTitle(const Options& options, int layer) {
    return LayerTitle(options, options.staticTitle ? 0 : layer);
}

} // namespace sample_target
