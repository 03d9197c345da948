// Grabs rectangles of the root window: through MIT-SHM when the server offers it for this
// connection, else through XGetImage (a remote display). The shared segment, the image and the
// compose buffer live across grabs, since fresh memory costs more than the grab itself.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ScreenBitmap.h"

class X11ScreenGrabber {
public:
    // allowShm false: XGetImage only, as on a display without MIT-SHM.
    explicit X11ScreenGrabber(Display* display, bool allowShm = true);
    ~X11ScreenGrabber();
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    // w x h pixels at (x, y) of the root window in the display's format; parts outside the
    // screen are black. w and h are within IPlatform's grab limits. frame stays valid until the
    // next grab. False with the reason in error.
    bool Grab(long x, long y, int w, int h, ScreenBitmap& frame, std::string& error);

    bool UsesShm() const { return m_useShm; }
    // The root window's new size, for a caller that takes in the connection's events itself.
    void SetScreenSize(int width, int height) {
        m_screenWidth = width;
        m_screenHeight = height;
    }

private:
    struct ImageDeleter {
        void operator()(XImage* image) const;
    };
    using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

    XImage* ShmGrab(int x, int y, int w, int h);
    XImage* PlainGrab(int x, int y, int w, int h);
    bool EnsureSegment(std::size_t bytes);
    void ReleaseSegment();
    bool FillColours(ScreenBitmap& frame);
    void UpdateScreenSize();

    Display* m_display;
    Window m_root;
    Visual* m_visual;
    int m_depth;
    int m_bitsPerPixel = 32; // of the pixmap format for the root depth
    bool m_useShm;
    int m_screenWidth = 0;
    int m_screenHeight = 0;

    XShmSegmentInfo m_segment{};
    std::size_t m_segmentBytes = 0;
    ImagePtr m_shmImage;   // its data is the shared segment
    ImagePtr m_plainImage; // XGetImage's, kept until the next grab
    std::vector<std::uint8_t> m_compose;
};
