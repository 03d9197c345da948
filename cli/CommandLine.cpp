/*
 * Turns the program's arguments into one CommandLineAnswer; it neither prints nor exits, so the
 * caller acts on the face, the texts and the status. The first argument picks the branch, and what
 * follows run goes to ParseRunArguments, which fills the answer's run options. Each refusal passes
 * through Refuse, so bad input comes back as the Print face with an error text and the not-begun
 * status.
 */
#include "cli/CommandLine.h"

namespace {
// The exit statuses in the text repeat the kExit constants (0, 1, 2, 130), so the two must change
// together. The literals join into one string, so each printed line needs its own line end.
const char kUsage[] =
    "Usage: layercopier                     the window\n"
    "       layercopier windows             list the windows a run could take\n"
    "       layercopier run [TARGET] [OPTION]...\n"
    "       layercopier --help | --version\n"
    "\n"
    "Batch-saves every layer a window can show. Press Start! and click onto the target\n"
    "window: Layercopier presses the first key in it (Home), then saves the rectangle as\n"
    "numbered files (base0001.jpg, base0002.jpg, ...) and presses the next key (Page Down),\n"
    "again and again, until the run ends: by the stop rule, when the title (or, by the\n"
    "picture rule, the rectangle's pixels) stays the same after the next key; when the\n"
    "target comes back to its first layer; or at Max. frames. Cfg sets the rectangle (Pick\n"
    "drags it, Show outlines it), the output base, BMP, JPG or PNG, the pause or Auto pause,\n"
    "the first key and the next key (any keysym, with modifiers and in sequence: ctrl+Home,\n"
    "\"g g\"), a run log beside the frames, and a PDF of the frames, searchable if wanted.\n"
    "Works on X11, sway, KDE Plasma and GNOME (with its shell extension) on Wayland, and\n"
    "on other Wayland desktops for X11 (XWayland) windows.\n"
    "\n"
    "run takes its target by --window ID (as `layercopier windows` prints it), by --title\n"
    "TEXT (the one window whose title holds TEXT), or by --click (the default): it waits\n"
    "for a click onto the target. Options override config.txt for that run only:\n"
    "  --rect X,Y,W,H  --out BASE  --format bmp|jpg|png  --quality N  --png-level 1|2|3\n"
    "  --pause MS  --[no-]auto-pause  --first-key KEYS|none  --next-key KEYS\n"
    "  --stop title|picture  --max-frames N  --document none|pdf|searchable\n"
    "  --ocr-lang LANG  --[no-]log\n"
    "It prints each frame's path, then the document's, on standard output, and its progress\n"
    "on standard error. Exit status: 0 the run ended by its rule, 1 it failed, 2 it never\n"
    "began, 130 interrupted (Ctrl+C keeps the frames saved and makes the document of them).\n"
    "\n"
    "Settings: config.txt beside the executable, where that folder can be written or already\n"
    "holds one; otherwise (the installed program) $XDG_CONFIG_HOME/layercopier/config.txt,\n"
    "~/.config/layercopier/config.txt by default. Root keeps its own in its home. A run\n"
    "from the command line never writes it.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The manual, man layercopier, has every option, rule and an example script.\n";

// Starts from a fresh answer, so options half read before the error are not passed on. For
// `windows x` the error reads: layercopier: windows: unexpected argument 'x' (see layercopier
// --help).
CommandLineAnswer Refuse(const std::string& why) {
    CommandLineAnswer answer;
    answer.face = CommandFace::Print;
    answer.status = kExitNotBegun;
    answer.error = "layercopier: " + why + " (see layercopier --help)\n";
    return answer;
}
} // namespace

CommandLineAnswer ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineAnswer answer;
    // The defaults already mean the main window, with status 0.
    if (args.empty()) {
        return answer;
    }
    if (args[0] == "run") {
        std::string error;
        // args is not empty here, so begin() + 1 is at most end(): a bare `run` hands over an
        // empty list.
        if (!ParseRunArguments({args.begin() + 1, args.end()}, answer.run, error)) {
            return Refuse("run: " + error);
        }
        answer.face = CommandFace::Run;
        return answer;
    }
    if (args[0] == "windows") {
        if (args.size() > 1) {
            return Refuse("windows: unexpected argument '" + args[1] + "'");
        }
        answer.face = CommandFace::ListWindows;
        return answer;
    }
    answer.face = CommandFace::Print;
    // Each of the two flags must stand alone: `--help x` falls through to the refusal.
    if (args.size() == 1 && args[0] == "--help") {
        answer.output = kUsage;
    } else if (args.size() == 1 && args[0] == "--version") {
        // Printed in lower case, as the command is named.
        answer.output = std::string("layercopier ") + LC_VERSION + "\n";
    } else {
        // Picks the argument that is out of place. A leading --help or --version gets here only
        // when more follows it, so args[1] exists: `--help x` names x, and `x --help` names x too,
        // as args[0].
        const std::string& first =
            args[0] == "--help" || args[0] == "--version" ? args[1] : args[0];
        return Refuse("unexpected argument '" + first + "'");
    }
    return answer;
}
