// Grabs rectangles of the root window or of any other drawable (a window's Composite pixmap):
// through MIT-SHM when the server offers it for this connection, else through XGetImage (a
// remote display). The shared segment, the image and the compose buffer live across grabs, since
// fresh memory costs more than the grab itself.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "desktop/ScreenBitmap.h"

// What a grab reads from: the drawable, the format of its pixels (its visual and depth, which
// may differ from the root's) and the colormap that gives an index its colour.
struct X11GrabSource {
    Drawable drawable = None;
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = None;
    int width = 0;
    int height = 0;
};

class X11ScreenGrabber {
public:
    // allowShm false: XGetImage only, as on a display without MIT-SHM.
    explicit X11ScreenGrabber(Display* display, bool allowShm = true);
    ~X11ScreenGrabber();
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    // w x h pixels at (x, y) of the root window in the display's format; parts outside the
    // screen are black. w and h are within IDesktop's grab limits. frame stays valid until the
    // next grab. False with the reason in error.
    bool Grab(long x, long y, int w, int h, ScreenBitmap& frame, std::string& error);
    // The same from another drawable: parts outside it are black.
    bool Grab(const X11GrabSource& source, long x, long y, int w, int h, ScreenBitmap& frame,
              std::string& error);

    bool UsesShm() const { return m_useShm; }
    // The root window's new size, for a caller that takes in the connection's events itself.
    void SetScreenSize(int width, int height) {
        m_root.width = width;
        m_root.height = height;
    }

private:
    struct ImageDeleter {
        void operator()(XImage* image) const;
    };
    using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

    XImage* ShmGrab(const X11GrabSource& source, int x, int y, int w, int h);
    XImage* PlainGrab(const X11GrabSource& source, int x, int y, int w, int h);
    bool EnsureSegment(std::size_t bytes);
    void ReleaseSegment();
    bool FillColours(const X11GrabSource& source, ScreenBitmap& frame);
    void UpdateScreenSize();
    int BitsPerPixelOf(int depth) const;

    Display* m_display;
    X11GrabSource m_root;
    bool m_useShm;
    std::vector<XPixmapFormatValues> m_formats;

    XShmSegmentInfo m_segment{};
    std::size_t m_segmentBytes = 0;
    ImagePtr m_shmImage; // its data is the shared segment
    Visual* m_shmVisual = nullptr;
    ImagePtr m_plainImage; // XGetImage's, kept until the next grab
    std::vector<std::uint8_t> m_compose;
};
