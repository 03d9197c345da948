// A watch on a sway view: title changes from IPC window events, pixel changes from screencopy
// frames copied with damage (the compositor answers only once it has repainted something), one
// for each output the area lies on.
// Both run on connections of the watch's own, read from the UI's event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // The area where it lies on one output: its frame and the buffer it is copied into.
    struct Part {
        wl_output* output = nullptr;
        int x = 0; // from the output's top-left corner, in layout units
        int y = 0;
        int w = 0;
        int h = 0;
        std::unique_ptr<ScreencopyFrame> frame;
        WaylandShmBuffer buffer;
        bool firstCopy = true; // a frame's first copy shows the region as it is, changed or not
        bool copying = false;  // the frame's copy was asked for
    };

    void Pump();
    void ReadWayland();
    void ReadIpc();
    void WatchParts();
    void AdvanceFrame(Part& part);
    void ReadFrame(Part& part);

    std::int64_t m_view;
    int m_outerX;
    int m_outerY;
    WindowChanged m_changed;
    WatchArea m_area;
    SwayIpc m_ipc;
    WaylandConnection m_wayland;
    std::vector<std::unique_ptr<Part>> m_parts;
    bool m_pending = false;
    std::shared_ptr<void> m_ipcPump;
    std::shared_ptr<void> m_waylandPump;
};
