// A private X server for one test: Xvfb on a free display number (-displayfd), optionally
// with openbox as the window manager. Stops only what it started, by process id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

class XServer {
  public:
    struct Options {
        int width = 1280;
        int height = 1024;
        int depth = 24;
        bool windowManager = true;
        // Appended to Xvfb's command line, e.g. {"-extension", "MIT-SHM"} for a server that
        // cannot share memory, or {"-cc", "3"} for a PseudoColor default visual at depth 8.
        std::vector<std::string> extraArgs;
    };

    explicit XServer(const Options& options);
    XServer();
    ~XServer();

    // Empty error when the server (and window manager) came up.
    const std::string& Error() const { return m_error; }
    // ":N"
    const std::string& DisplayName() const { return m_display; }
    // "DISPLAY=:N", for a child's environment.
    std::string DisplayEnv() const { return "DISPLAY=" + m_display; }

  private:
    bool WaitForWindowManager();

    std::string m_error;
    std::string m_display;
    ChildProcess m_xvfb;
    ChildProcess m_wm;
};
