#include "app/CommandLine.h"

namespace {
const char kUsage[] =
    "Usage: layercopier [--help | --version]\n"
    "\n"
    "Batch-saves every layer a window can show. Set the rectangle, the output path and the\n"
    "image type with Cfg, press Start! and click onto the target window: Layercopier presses\n"
    "Home in it, then saves the rectangle as numbered files and presses Page Down until the\n"
    "target's title stops changing.\n"
    "\n"
    "Settings: config.txt beside the executable; for the installed program\n"
    "$XDG_CONFIG_HOME/layercopier/config.txt (~/.config/layercopier/config.txt).\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n";
} // namespace

CommandLineAnswer ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineAnswer answer;
    if (args.empty()) {
        return answer;
    }
    answer.run = false;
    if (args.size() == 1 && args[0] == "--help") {
        answer.output = kUsage;
    } else if (args.size() == 1 && args[0] == "--version") {
        // Printed in lower case, as the command is named.
        answer.output = std::string("layercopier ") + LC_VERSION + "\n";
    } else {
        const std::string& first =
            args[0] == "--help" || args[0] == "--version" ? args[1] : args[0];
        answer.status = 2;
        answer.error =
            "layercopier: unexpected argument '" + first + "' (see layercopier --help)\n";
    }
    return answer;
}

std::string ProgramVersion() {
    return std::string("Layercopier ") + LC_VERSION;
}
