// A rectangle outlined on the screen by overlay surfaces of the layer shell
// (wlr-layer-shell-unstable-v1), one on each output the outline meets: above every window,
// taking no input, with the same line as on X11 (a white line between two black ones, so that
// it shows on any picture), just outside the rectangle.
#pragma once

#include <memory>
#include <vector>

#include "desktop/Desktop.h"

class WaylandConnection;

class WaylandOutline : public IOutline {
public:
    explicit WaylandOutline(WaylandConnection& connection);
    ~WaylandOutline() override;
    WaylandOutline(const WaylandOutline&) = delete;
    WaylandOutline& operator=(const WaylandOutline&) = delete;

    // Outlines w x h at (x, y) of the layout. Parts beyond every output are cut off. False when
    // the compositor has no layer shell, or refused or did not configure a surface.
    bool Show(int x, int y, int w, int h);

    // The thickness of the line, in layout units.
    static constexpr int kThickness = 3;

private:
    struct Surface;

    WaylandConnection& m_connection;
    std::vector<std::unique_ptr<Surface>> m_surfaces;
};
