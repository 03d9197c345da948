// The command line. Without arguments the program is its window; `windows` and `run` are its
// command-line face; --help and --version print their text; anything else is refused.
#pragma once

#include <string>
#include <vector>

#include "cli/RunOptions.h"

enum class CommandFace {
    Window,      // the main window, as always
    Print,       // print output and error, and exit with status
    ListWindows, // `layercopier windows`
    Run,         // `layercopier run ...`
};

// The exit statuses of the command-line face.
constexpr int kExitDone = 0;     // the run ended by its own rule
constexpr int kExitFailed = 1;   // a failure during the run
constexpr int kExitNotBegun = 2; // a bad option, no such window, no display
constexpr int kExitInterrupted = 130;

struct CommandLineAnswer {
    CommandFace face = CommandFace::Window;
    int status = 0;     // the exit status for Print
    std::string output; // for standard output
    std::string error;  // for standard error, one line
    RunOptions run;     // for Run
};

// args: the arguments after the program's name.
CommandLineAnswer ParseCommandLine(const std::vector<std::string>& args);
