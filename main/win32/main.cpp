// The Windows entry points: pairs the Win32 UI with the Win32 desktop, installs both and runs the
// one application object (layercopier.exe, a GUI program); or, built as the console companion
// layercopier.com, the command-line face in the console it was started from. cmd and PowerShell
// take the .com for `layercopier`, wait for it and read its exit status, which they do not for a
// GUI program.
#include "ui/win32/Win32UiApi.h"

#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/CaptureApp.h"
#include "capture/BuildCapabilities.h"
#include "cli/CommandLine.h"
#include "cli/CommandMain.h"
#include "desktop/win32/Win32Desktop.h"
#include "res/resource.h"
#include "ui/WinApp.h"
#include "ui/win32/Win32Ui.h"

// res/win32/layercopier.rc writes these numbers out, since windres cannot read resource.h.
static_assert(IDR_MAINFRAME == 128, "layercopier.rc names the icon 128");

namespace {
// The arguments after the program's name, in the system's code page, as every path and setting
// of the program is.
std::vector<std::string> Arguments() {
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return args;
    }
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(size > 0 ? static_cast<std::size_t>(size) : 1, '\0');
        if (size > 0) {
            WideCharToMultiByte(CP_ACP, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
        }
        arg.resize(arg.size() - 1);
        args.push_back(arg);
    }
    LocalFree(wide);
    return args;
}

} // namespace

#ifdef LC_CONSOLE_COMPANION
namespace {
// Without a command, the window: layercopier.exe beside this program, left running.
int StartWindowProgram() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program(path, length);
    const std::string::size_type dot = program.rfind('.');
    program = (dot == std::string::npos ? program : program.substr(0, dot)) + ".exe";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string commandLine = "\"" + program + "\"";
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::fprintf(stderr, "layercopier: cannot start %s\n", program.c_str());
        return 1;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
} // namespace

int main() {
    const CommandLineAnswer command = ParseCommandLine(Arguments());
    if (command.face == CommandFace::Print) {
        std::fputs(command.output.c_str(), stdout);
        std::fputs(command.error.c_str(), stderr);
        return std::fflush(stdout) == 0 ? command.status : 1;
    }
    if (command.face == CommandFace::Window) {
        return StartWindowProgram();
    }
    if (command.face == CommandFace::Run && !CheckRunOptionsAlone(command.run)) {
        return kExitNotBegun;
    }
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    Win32Ui ui(instance);
    Win32Desktop desktop(instance);
    SetUi(&ui);
    SetDesktop(&desktop);
    int status = kExitNotBegun;
    {
        CommandLoop loop;
        const CommandOutput output{stdout, stderr, _isatty(_fileno(stderr)) != 0};
        status = RunCommandLine(command, desktop, loop, output);
    }
    SetDesktop(nullptr);
    SetUi(nullptr);
    return status;
}
#else
namespace {
int RunWindow(HINSTANCE instance) {
    // Names the application object, so that the linker keeps it and it exists from here on.
    CCaptureApp& app = CaptureApp();

    Win32Ui ui(instance);
    Win32Desktop desktop(instance);
    SetUi(&ui);
    SetDesktop(&desktop);
    app.m_capabilities = BuildCapabilities(desktop);
    const int status = AfxWinMain();
    SetDesktop(nullptr);
    SetUi(nullptr);
    return status;
}
} // namespace

// A GUI program has no console to write to, and the shell does not wait for it: the window
// shows the text of --help and --version, and points the command line to the companion.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    const CommandLineAnswer command = ParseCommandLine(Arguments());
    if (command.face == CommandFace::Window) {
        return RunWindow(instance);
    }
    std::string text = command.output + command.error;
    if (command.face != CommandFace::Print) {
        text = "The command line is layercopier.com, beside layercopier.exe: cmd and PowerShell "
               "run it for `layercopier`, in the console, and wait for it.";
    }
    MessageBoxA(nullptr, text.c_str(), "Layercopier",
                command.status == 0 && command.face == CommandFace::Print ? MB_ICONINFORMATION
                                                                          : MB_ICONERROR);
    return command.face == CommandFace::Print ? command.status : kExitNotBegun;
}
#endif
