// The arguments of `layercopier run`: which window to take, and the settings that this run alone
// takes from the command line instead of config.txt.
#pragma once

#include <string>
#include <vector>

#include "base/Capabilities.h"
#include "config/Settings.h"

// How the run finds its target.
enum class TargetBy {
    Click,  // the window the user clicks onto next, as Start! waits for it
    Window, // --window ID
    Title,  // --title TEXT: the one window whose title holds the text
};

struct RunOptions {
    TargetBy targetBy = TargetBy::Click;
    std::string target; // the id's or the title's text

    // A setting given on the command line, in the order given: the option without its dashes
    // and its value ("" for a switch).
    struct Setting {
        std::string option;
        std::string value;
    };
    std::vector<Setting> settings;
};

// Reads the arguments after `run`. Only the form is checked here (a known option, a value where
// one is needed, one target); the values are checked by ApplyRunOptions. False with the reason,
// naming the option, when the arguments do not read.
bool ParseRunArguments(const std::vector<std::string>& args, RunOptions& options,
                       std::string& error);

// Puts the settings given into the record, each checked as the configuration dialog checks it,
// and by the range a run can work with. False with the option, the value and the rule, and the
// record as it was, when one is refused.
bool ApplyRunOptions(const RunOptions& options, const Capabilities& can, CaptureSettings& settings,
                     std::string& error);
