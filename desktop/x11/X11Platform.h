// The Linux backend of the platform layer: FLTK for our own windows (FltkUi), Xlib with MIT-SHM
// and XTEST for the windows of other applications (X11Windows).
#pragma once

#include <memory>

#include "desktop/Desktop.h"

class X11Windows;
class FltkUi;

class X11Platform : public IPlatform {
public:
    X11Platform();
    ~X11Platform() override;

    // Opens the display for both halves. False with a reason when there is no display.
    bool Open(std::string& error);

    WindowId GetForegroundWindow() override;
    std::string GetWindowText(WindowId window) override;
    bool PostKey(WindowId window, const KeyChord& chord, std::string& error) override;
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error) override;
    std::string ScreenGrabReason() override;
    void PrepareGrabs(WindowId window) override;
    void ReleaseGrabs(WindowId window) override;
    // Events of our own connection, read on FLTK's loop; none without the DAMAGE extension.
    std::unique_ptr<IWindowWatch> WatchWindow(WindowId window, const WatchArea& area,
                                              WindowChanged changed) override;

    bool PickDrag(PickedDrag& drag, std::string& error) override;
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) override;
    WindowId GetLastForeignWindow() override;
    // What Start tells the user first on this desktop; set by the entry point.
    void SetDesktopNotice(std::string notice) { m_notice = std::move(notice); }
    std::string DesktopNotice() override { return m_notice; }

    std::string GetModuleFileName() override;
    std::string GetCurrentDirectory() override;
    std::string GetUserHomeDirectory() override;

    bool IsOwnWindow(WindowId window) override;
    std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner,
                                                  const DialogTemplate& dialog) override;
    void MessageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override;

private:
    std::unique_ptr<X11Windows> m_windows;
    std::unique_ptr<FltkUi> m_ui;
    std::string m_notice;
};
