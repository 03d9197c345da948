// The X11 desktop face: the windows of other applications through Xlib with MIT-SHM, XTEST,
// DAMAGE and Composite (X11Windows), on a display connection of its own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/Desktop.h"

class X11Windows;

class X11Desktop : public IDesktop {
public:
    // pump: how the UI's event loop reads the connection while a watch lives. isOwnWindow tells
    // our own windows (the UI face's) among the desktop's.
    X11Desktop(EventPump pump, std::function<bool(WindowId)> isOwnWindow);
    ~X11Desktop() override;

    // Opens the display ($DISPLAY). False with a reason when there is none.
    bool Open(std::string& error);

    WindowId GetForegroundWindow() override;
    std::string GetWindowText(WindowId window) override;
    bool PostKey(WindowId window, const KeyChord& chord, std::string& error) override;
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error) override;
    std::string ScreenGrabReason() override;
    void PrepareGrabs(WindowId window) override;
    void ReleaseGrabs(WindowId window) override;
    // Events of our own connection, read on the UI's loop; none without the DAMAGE extension.
    std::unique_ptr<IWindowWatch> WatchWindow(WindowId window, const WatchArea& area,
                                              WindowChanged changed) override;

    bool PickDrag(PickedDrag& drag, std::string& error) override;
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) override;
    WindowId GetLastForeignWindow() override;
    bool ListWindows(std::vector<ListedWindow>& windows, std::string& error) override;
    bool ActivateWindow(WindowId window, std::string& error) override;
    bool IsOwnWindow(WindowId window) override { return m_isOwnWindow(window); }
    // What Start tells the user first on this desktop; set by the entry point.
    void SetDesktopNotice(std::string notice) { m_notice = std::move(notice); }
    std::string DesktopNotice() override { return m_notice; }

private:
    std::unique_ptr<X11Windows> m_windows;
    EventPump m_pump;
    std::function<bool(WindowId)> m_isOwnWindow;
    std::string m_notice;
};
