// The command line of the Linux executable. Without arguments the program starts as always;
// --help and --version print their text and end the process; anything else is refused.
#pragma once

#include <string>
#include <vector>

#include "base/ProgramVersion.h"

struct CommandLineAnswer {
    bool run = true;    // false: print and exit with status
    int status = 0;     // the exit status when run is false
    std::string output; // for standard output
    std::string error;  // for standard error, one line
};

// args: the arguments after the program's name.
CommandLineAnswer ParseCommandLine(const std::vector<std::string>& args);
