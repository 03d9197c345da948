// SIGINT and SIGTERM as a request to close: the handler only writes a byte to a pipe that the
// FLTK event loop watches; the loop then closes every open modal window the way Escape would,
// so the main window ends through its cancel path and the settings are saved.
#pragma once

class FltkQuitSignals {
public:
    FltkQuitSignals();
    // Puts back the previous handlers and stops watching.
    ~FltkQuitSignals();
    FltkQuitSignals(const FltkQuitSignals&) = delete;
    FltkQuitSignals& operator=(const FltkQuitSignals&) = delete;

    // False when the pipe or the handlers could not be set up; the signals then keep their
    // default action.
    bool Installed() const { return m_installed; }

private:
    static void OnReadable(int fd, void* data);

    int m_readFd = -1;
    int m_writeFd = -1;
    bool m_installed = false;
};
