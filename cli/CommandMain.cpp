/*
 * Carries out the command-line faces that need a desktop, listing windows and running a capture,
 * and turns each result into an exit status. A run starts from the stored settings, lays the
 * command's options over a copy of them, and hands the result to a CommandRun that does the work.
 */
#include "cli/CommandMain.h"

#include <vector>

#include "app/CaptureApp.h"
#include "capture/BuildCapabilities.h"
#include "cli/WindowList.h"

namespace {
int ListWindows(IDesktop& desktop, const CommandOutput& output) {
    std::vector<ListedWindow> windows;
    std::string error;
    if (!desktop.ListWindows(windows, error)) {
        std::fprintf(output.err, "layercopier: windows: %s\n", error.c_str());
        return kExitFailed;
    }
    std::fputs(WindowListText(windows, desktop).c_str(), output.out);
    // The flush brings out a failed write of the buffered list, so that it shows in the exit
    // status.
    return std::fflush(output.out) == 0 ? kExitDone : kExitFailed;
}

int Run(const RunOptions& options, IDesktop& desktop, CommandLoop& loop,
        const CommandOutput& output) {
    CCaptureApp& app = CaptureApp();
    app.m_capabilities = BuildCapabilities(desktop);
    app.ExchangeSettings(true);
    if (app.m_nW < 1) {
        app.SetDefaults(); // no config.txt yet: the window's first settings, not written
    }
    // A copy, so that the options change this run's settings and not the app's own record.
    CaptureSettings settings = app;
    std::string error;
    if (!ApplyRunOptions(options, app.m_capabilities, settings, error)) {
        std::fprintf(output.err, "layercopier: run: %s\n", error.c_str());
        return kExitNotBegun;
    }
    CommandRun run(settings, desktop, loop, output);
    return run.Execute(options);
}
} // namespace

// Tries the options on a throwaway record, with PDF and OCR taken as available, so that a bad
// option is reported without a desktop. A pass is not final: Run applies the options again with
// the real capabilities.
bool CheckRunOptionsAlone(const RunOptions& options) {
    Capabilities anyDesktop; // every key sendable; the desktop's own check comes later
    anyDesktop.pdf = true;
    anyDesktop.ocr = true;
    CaptureSettings scratch;
    std::string error;
    if (!ApplyRunOptions(options, anyDesktop, scratch, error)) {
        std::fprintf(stderr, "layercopier: run: %s\n", error.c_str());
        return false;
    }
    return true;
}

int RunCommandLine(const CommandLineAnswer& command, IDesktop& desktop, CommandLoop& loop,
                   const CommandOutput& output) {
    switch (command.face) {
    case CommandFace::ListWindows:
        return ListWindows(desktop, output);
    case CommandFace::Run:
        return Run(command.run, desktop, loop, output);
    // Neither face is carried out here; both give the not-begun status.
    case CommandFace::Window:
    case CommandFace::Print:
        break;
    }
    return kExitNotBegun;
}
