// The command-line face's entry: `layercopier windows` and `layercopier run`, on the desktop
// the entry point opened, with the settings found as the window finds them (never written).
#pragma once

#include "cli/CommandLine.h"
#include "cli/CommandLoop.h"
#include "cli/CommandRun.h"
#include "desktop/Desktop.h"

// The UI face must be installed (ui/Ui.h): it tells where config.txt is. The exit status.
int RunCommandLine(const CommandLineAnswer& command, IDesktop& desktop, CommandLoop& loop,
                   const CommandOutput& output);

// The option values that need no desktop to check (numbers, words, paths), so that a bad one is
// refused even where no display opens; false with the message written on standard error.
bool CheckRunOptionsAlone(const RunOptions& options);
