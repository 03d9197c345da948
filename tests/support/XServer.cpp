/*
 * Starts Xvfb, learns its display number through a pipe, and then, if asked, starts openbox on
 * that display and waits until it manages windows. The constructor runs these steps in order,
 * because openbox needs the display name and the probing needs openbox. A failure throws nothing:
 * it leaves a text in m_error, which callers check before using the display.
 */
#include "XServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {
// Reads the display number Xvfb writes to the -displayfd pipe once it accepts connections.
std::string ReadDisplayNumber(int fd, std::chrono::milliseconds timeout) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of at most 100 ms brings the loop back to the deadline check even when
        // the server stays silent.
        if (poll(&p, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) {
            break;
        }
        if (c == '\n') {
            return number;
        }
        number += c;
    }
    return number.empty() ? "" : number;
}
} // namespace

XServer::XServer() : XServer(Options{}) {}

XServer::XServer(const Options& options) {
    int fds[2];
    if (pipe(fds) != 0) {
        m_error = "pipe failed";
        return;
    }
    const std::string screen = std::to_string(options.width) + "x" +
                               std::to_string(options.height) + "x" + std::to_string(options.depth);
    std::vector<std::string> argv = {
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
        "tcp",  "-noreset",   "+extension",           "MIT-SHM"};
    // These come last so that they can override the options above: "-extension MIT-SHM" here
    // undoes "+extension MIT-SHM".
    argv.insert(argv.end(), options.extraArgs.begin(), options.extraArgs.end());
    m_xvfb = ChildProcess(argv, {}, fds[1], "/dev/null");
    // The parent must drop its own write end, or the read would never see end of file if Xvfb
    // exits early, and the wait would last the full 20 seconds.
    close(fds[1]);
    const std::string number = ReadDisplayNumber(fds[0], std::chrono::seconds(20));
    close(fds[0]);
    if (number.empty()) {
        m_error = "Xvfb did not start";
        m_xvfb.Stop();
        return;
    }
    m_display = ":" + number;
    if (options.windowManager) {
        m_wm = ChildProcess({"openbox", "--sm-disable"}, {DisplayEnv()}, -1, "/dev/null");
        if (!WaitForWindowManager()) {
            // The server keeps running and m_display stays set here; the destructor stops both
            // processes.
            m_error = "openbox did not take the screen";
        }
    }
}

// The window manager goes first, while its server still exists.
XServer::~XServer() {
    m_wm.Stop();
    m_xvfb.Stop();
}

// openbox is ready once the root window names its supporting-WM check window and it maps
// new windows.
bool XServer::WaitForWindowManager() {
    Display* display = XOpenDisplay(m_display.c_str());
    if (display == nullptr) {
        return false;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    bool ready = false;
    for (int i = 0; i < 200 && !ready; ++i) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A missing property also returns Success, but with a count of 0, hence the second test.
        // 200 rounds of 50 ms give about 10 seconds.
        if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                               &type, &format, &count, &after, &data) == Success &&
            count == 1) {
            ready = true;
        }
        if (data != nullptr) {
            XFree(data);
        }
        if (!ready) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // openbox names the check window before it handles map requests, and a window mapped in
    // between is never managed: wait until a probe window really gets mapped.
    bool managed = false;
    // Each attempt needs a new window, since one mapped too early stays unmanaged. 25 polls of 20
    // ms make half a second per probe, about 20 seconds in all.
    for (int attempt = 0; ready && !managed && attempt < 40; ++attempt) {
        const Window probe =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        // Selected before mapping, or the MapNotify could be missed.
        XSelectInput(display, probe, StructureNotifyMask);
        XMapWindow(display, probe);
        XFlush(display);
        for (int i = 0; i < 25 && !managed; ++i) {
            XEvent event;
            while (!managed && XCheckTypedWindowEvent(display, probe, MapNotify, &event)) {
                managed = true;
            }
            if (!managed) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        XDestroyWindow(display, probe);
        XSync(display, False);
    }
    XCloseDisplay(display);
    return managed;
}
