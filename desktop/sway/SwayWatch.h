// A watch on a sway view: title changes from IPC window events, pixel changes from screencopy
// frames copied with damage (the compositor answers only once it has repainted something).
// Both run on connections of the watch's own, read from the UI's event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/Desktop.h"
#include "desktop/WindowWatch.h"
#include "desktop/sway/ScreencopyFrame.h"
#include "desktop/sway/SwayIpc.h"
#include "desktop/sway/WaylandConnection.h"
#include "desktop/sway/WaylandShmBuffer.h"

class SwayWatch : public IWindowWatch {
public:
    // outerX, outerY: the view's outer top-left corner in layout coordinates.
    SwayWatch(std::int64_t view, int outerX, int outerY, WindowChanged changed);
    ~SwayWatch() override;

    // False when sway or the compositor cannot be reached.
    bool Open(const std::string& socketPath, const WatchArea& area, const EventPump& pump);

    void SetArea(const WatchArea& area) override;
    bool Flush() override;

private:
    void Pump();
    void ReadWayland();
    void ReadIpc();
    void AdvanceFrame();

    std::int64_t m_view;
    int m_outerX;
    int m_outerY;
    WindowChanged m_changed;
    WatchArea m_area;
    SwayIpc m_ipc;
    WaylandConnection m_wayland;
    WaylandShmBuffer m_buffer;
    std::unique_ptr<ScreencopyFrame> m_frame;
    bool m_firstCopy = true; // a frame's first copy shows the region as it is, changed or not
    bool m_copying = false;  // the frame's copy was asked for
    bool m_pending = false;
    std::shared_ptr<void> m_ipcPump;
    std::shared_ptr<void> m_waylandPump;
};
