/*
 * Turns the arguments after the program's name into a CommandLineAnswer and prints nothing itself.
 * With no arguments the default answer goes back, which lets the program run. A lone --help or
 * --version fills output and leaves status at 0; other input fills error and sets status 2.
 */
#include "app/CommandLine.h"

namespace {
const char kUsage[] =
    "Usage: layercopier [--help | --version]\n"
    "\n"
    "Batch-saves every layer a window can show. Press Start! and click onto the target\n"
    "window: Layercopier presses the first key in it (Home), then saves the rectangle as\n"
    "numbered files (base0001.jpg, base0002.jpg, ...) and presses the next key (Page Down),\n"
    "again and again, until the run ends.\n"
    "\n"
    "Cfg sets:\n"
    "  the rectangle      X, Y from the target's outer top-left corner (frame included), W, H;\n"
    "                     Pick drags it on the target, Show outlines it\n"
    "  the output base    path and file name start\n"
    "  the format         BMP, JPG (at the quality set) or PNG\n"
    "  the pause          milliseconds between a key and the next grab; with Auto pause the\n"
    "                     longest wait: the grab comes once the target shows its next layer\n"
    "                     and has stopped drawing it\n"
    "  the stop rule      the run ends when the title stays the same after the next key, or,\n"
    "                     by the picture rule, when the rectangle's pixels do\n"
    "  the keys           first key (or none) and next key: Home, End, Page Up, Page Down,\n"
    "                     the arrows, Space, Enter, Tab, a letter or a digit\n"
    "  Max. frames        the run ends after that many frames (0: no limit)\n"
    "A run also ends when the target comes back to its first layer, and stops with a message\n"
    "when a frame cannot be saved or a key cannot be sent. Start! during a run ends it and\n"
    "waits for the next click; closing the window ends it too.\n"
    "\n"
    "Settings: config.txt beside the executable, where that folder can be written or already\n"
    "holds one; otherwise (the installed program) $XDG_CONFIG_HOME/layercopier/config.txt,\n"
    "~/.config/layercopier/config.txt by default. Root keeps its own in its home.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";
} // namespace

CommandLineAnswer ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineAnswer answer;
    if (args.empty()) {
        return answer;
    }
    // From here on there is at least one argument, and no branch below starts the program.
    answer.run = false;
    if (args.size() == 1 && args[0] == "--help") {
        answer.output = kUsage;
    } else if (args.size() == 1 && args[0] == "--version") {
        // Printed in lower case, as the command is named.
        answer.output = std::string("layercopier ") + LC_VERSION + "\n";
    } else {
        // The argument to blame. A known option in first place can only get here with something
        // after it, because the branches above took it when it stood alone, so args[1] exists. For
        // "--help extra" the message names 'extra'; for "extra --help" it also names 'extra', this
        // time from args[0].
        const std::string& first =
            args[0] == "--help" || args[0] == "--version" ? args[1] : args[0];
        // A status other than 0 lets a calling script tell a refused command line from a printed
        // help text.
        answer.status = 2;
        answer.error =
            "layercopier: unexpected argument '" + first + "' (see layercopier --help)\n";
    }
    return answer;
}
