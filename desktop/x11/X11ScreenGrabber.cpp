#include "desktop/x11/X11ScreenGrabber.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "base/x11/X11Property.h"
#include "desktop/GrabBuffer.h"
#include "desktop/x11/X11ErrorTrap.h"
#include "desktop/x11/X11PixelFormat.h"

namespace {
void ClearFourthBytes(std::uint8_t* pixels, std::ptrdiff_t stride, int w, int h) {
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = pixels + y * stride;
        for (int x = 0; x < w; ++x) {
            row[x * 4 + 3] = 0;
        }
    }
}
} // namespace

void X11ScreenGrabber::ImageDeleter::operator()(XImage* image) const {
    // A shared-memory image's data belongs to the segment, not to the image.
    if (image->obdata != nullptr) {
        image->data = nullptr;
    }
    XDestroyImage(image);
}

X11ScreenGrabber::X11ScreenGrabber(Display* display, bool allowShm)
    : m_display(display), m_useShm(allowShm && XShmQueryExtension(display)) {
    m_segment.shmid = -1;
    m_segment.shmaddr = reinterpret_cast<char*>(-1);
    const int screen = DefaultScreen(display);
    m_root.drawable = DefaultRootWindow(display);
    m_root.visual = DefaultVisual(display, screen);
    m_root.depth = DefaultDepth(display, screen);
    m_root.colormap = DefaultColormap(display, screen);
    // The screen's size changes only with the root window's (RandR), which says so in an
    // event: no round trip per frame to ask.
    m_root.width = DisplayWidth(display, screen);
    m_root.height = DisplayHeight(display, screen);
    XSelectInput(display, m_root.drawable, StructureNotifyMask);
    int count = 0;
    XFreePtr<XPixmapFormatValues> formats(XListPixmapFormats(display, &count));
    if (formats != nullptr) {
        m_formats.assign(formats.get(), formats.get() + count);
    }
}

int X11ScreenGrabber::BitsPerPixelOf(int depth) const {
    for (const XPixmapFormatValues& format : m_formats) {
        if (format.depth == depth) {
            return format.bits_per_pixel;
        }
    }
    return depth > 16 ? 32 : depth > 8 ? 16 : 8;
}

X11ScreenGrabber::~X11ScreenGrabber() {
    m_shmImage.reset();
    ReleaseSegment();
}

void X11ScreenGrabber::ReleaseSegment() {
    if (m_segmentBytes == 0) {
        return;
    }
    {
        X11ErrorTrap trap(m_display);
        XShmDetach(m_display, &m_segment);
    }
    shmdt(m_segment.shmaddr);
    m_segment.shmid = -1;
    m_segment.shmaddr = reinterpret_cast<char*>(-1);
    m_segmentBytes = 0;
}

// A segment of at least `bytes`, attached on both sides. It is marked for removal at once, so
// the system frees it when the last side lets go, even after a crash.
bool X11ScreenGrabber::EnsureSegment(std::size_t bytes) {
    if (bytes <= m_segmentBytes) {
        return true;
    }
    ReleaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        return false;
    }
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    m_segment.shmid = id;
    m_segment.shmaddr = static_cast<char*>(address);
    m_segment.readOnly = False;
    bool attached = false;
    {
        X11ErrorTrap trap(m_display);
        attached = XShmAttach(m_display, &m_segment) != 0;
        XSync(m_display, False); // the server must hold it before it is marked for removal
        attached = attached && !trap.Failed();
    }
    shmctl(id, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(address);
        m_segment.shmid = -1;
        m_segment.shmaddr = reinterpret_cast<char*>(-1);
        return false;
    }
    m_segmentBytes = bytes;
    return true;
}

void X11ScreenGrabber::UpdateScreenSize() {
    XEvent event;
    while (XCheckTypedWindowEvent(m_display, m_root.drawable, ConfigureNotify, &event)) {
        m_root.width = event.xconfigure.width;
        m_root.height = event.xconfigure.height;
    }
}

XImage* X11ScreenGrabber::ShmGrab(const X11GrabSource& source, int x, int y, int w, int h) {
    if (!m_shmImage || m_shmImage->width != w || m_shmImage->height != h ||
        m_shmImage->depth != source.depth || m_shmVisual != source.visual) {
        m_shmImage.reset();
        // Only the header is made here; the pixels go into the segment.
        XImage* image = XShmCreateImage(m_display, source.visual, source.depth, ZPixmap, nullptr,
                                        &m_segment, w, h);
        if (image == nullptr) {
            return nullptr;
        }
        m_shmImage.reset(image);
        const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * h;
        if (!EnsureSegment(bytes)) {
            m_shmImage.reset();
            return nullptr;
        }
        image->data = m_segment.shmaddr;
        m_shmVisual = source.visual;
    }
    X11ErrorTrap trap(m_display);
    const Bool ok = XShmGetImage(m_display, source.drawable, m_shmImage.get(), x, y, AllPlanes);
    if (!ok || trap.Failed()) {
        return nullptr;
    }
    return m_shmImage.get();
}

XImage* X11ScreenGrabber::PlainGrab(const X11GrabSource& source, int x, int y, int w, int h) {
    m_plainImage.reset();
    X11ErrorTrap trap(m_display);
    XImage* image = XGetImage(m_display, source.drawable, x, y, w, h, AllPlanes, ZPixmap);
    if (image != nullptr) {
        m_plainImage.reset(image);
    }
    if (trap.Failed()) {
        return nullptr;
    }
    return image;
}

bool X11ScreenGrabber::FillColours(const X11GrabSource& source, ScreenBitmap& frame) {
    const int entries = std::min(source.visual->map_entries, 256);
    std::vector<XColor> colours(entries);
    for (int i = 0; i < entries; ++i) {
        colours[i].pixel = static_cast<unsigned long>(i);
    }
    X11ErrorTrap trap(m_display);
    XQueryColors(m_display, source.colormap, colours.data(), entries);
    if (trap.Failed()) {
        return false;
    }
    frame.colours.resize(entries);
    for (int i = 0; i < entries; ++i) {
        frame.colours[i] = RgbQuad{static_cast<std::uint8_t>(colours[i].blue >> 8),
                                   static_cast<std::uint8_t>(colours[i].green >> 8),
                                   static_cast<std::uint8_t>(colours[i].red >> 8), 0};
    }
    return true;
}

bool X11ScreenGrabber::Grab(long x, long y, int w, int h, ScreenBitmap& frame, std::string& error) {
    UpdateScreenSize();
    return Grab(m_root, x, y, w, h, frame, error);
}

bool X11ScreenGrabber::Grab(const X11GrabSource& source, long x, long y, int w, int h,
                            ScreenBitmap& frame, std::string& error) {
    frame = ScreenBitmap{};
    // The part of the rectangle inside the drawable; 64-bit so that no sum overflows.
    const long left = std::max(x, 0L);
    const long top = std::max(y, 0L);
    const long right = std::min(x + static_cast<long>(w), static_cast<long>(source.width));
    const long bottom = std::min(y + static_cast<long>(h), static_cast<long>(source.height));
    const bool visible = left < right && top < bottom;

    XImage* image = nullptr;
    if (visible) {
        const int iw = static_cast<int>(right - left);
        const int ih = static_cast<int>(bottom - top);
        const int ix = static_cast<int>(left);
        const int iy = static_cast<int>(top);
        if (m_useShm) {
            image = ShmGrab(source, ix, iy, iw, ih);
            if (image == nullptr && m_segmentBytes == 0) {
                m_useShm = false; // this server cannot share memory with us (remote display)
            }
        }
        if (image == nullptr && !m_useShm) {
            image = PlainGrab(source, ix, iy, iw, ih);
        }
        if (image == nullptr) {
            error = "the X server refused the screen grab";
            return false;
        }
        // A pixmap has no visual of its own: the server leaves the masks out.
        image->red_mask = source.visual->red_mask;
        image->green_mask = source.visual->green_mask;
        image->blue_mask = source.visual->blue_mask;
    }

    // With nothing of the drawable to grab, the format follows from the display's.
    XImage probe{};
    probe.bits_per_pixel = BitsPerPixelOf(source.depth);
    probe.byte_order = ImageByteOrder(m_display);
    probe.red_mask = source.visual->red_mask;
    probe.green_mask = source.visual->green_mask;
    probe.blue_mask = source.visual->blue_mask;
    const X11PixelFormat format =
        PixelFormatOf(image != nullptr ? *image : probe, source.visual->c_class);
    frame.width = w;
    frame.height = h;
    frame.bitsPerPixel = format.bitsPerPixel;
    frame.redMask = format.redMask;
    frame.greenMask = format.greenMask;
    frame.blueMask = format.blueMask;
    if (format.IsIndexed() && !FillColours(source, frame)) {
        error = "the X server did not give the colour table";
        return false;
    }
    // A 32-bit visual's fourth byte is alpha (an ARGB window), not a colour: it is cleared so
    // that the frame holds what the window shows over black, as premultiplied alpha means.
    const bool alpha = source.depth == 32 && format.kind == X11PixelFormat::Kind::Bgrx32;

    if (image != nullptr && format.AsIs() && image->width == w && image->height == h) {
        if (alpha) {
            ClearFourthBytes(reinterpret_cast<std::uint8_t*>(image->data), image->bytes_per_line, w,
                             h);
        }
        frame.pixels = reinterpret_cast<const std::uint8_t*>(image->data);
        frame.stride = image->bytes_per_line;
        return true;
    }

    // Part of the rectangle is outside the drawable, or the pixels need converting: compose.
    std::ptrdiff_t stride = 0;
    if (!SizeGrabBuffer(m_compose, w, h, format.bitsPerPixel, stride, error)) {
        return false;
    }
    const std::uint8_t black =
        format.IsIndexed()
            ? static_cast<std::uint8_t>(BlackPixel(m_display, DefaultScreen(m_display)))
            : 0;
    std::fill(m_compose.begin(), m_compose.end(), black);
    if (image != nullptr) {
        const std::ptrdiff_t offset = (top - y) * stride;
        ConvertImage(*image, format, m_compose.data() + offset, stride, static_cast<int>(left - x));
        if (alpha) {
            ClearFourthBytes(m_compose.data(), stride, w, h);
        }
    }
    frame.pixels = m_compose.data();
    frame.stride = stride;
    return true;
}
