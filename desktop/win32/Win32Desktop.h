// The Windows desktop face: the window manager and GDI for the windows of other applications.
#pragma once

#include "base/win32/Win32Api.h"

#include <string>
#include <vector>

#include "base/win32/Win32Handles.h"
#include "desktop/Desktop.h"
#include "desktop/win32/Win32ScreenGrabber.h"

class Win32Desktop : public IDesktop {
public:
    // instance: the module the pick's cover and the outline are made in.
    explicit Win32Desktop(HINSTANCE instance);

    WindowId GetForegroundWindow() override;
    std::string GetWindowText(WindowId window) override;
    bool PostKey(WindowId window, const KeyChord& chord, std::string& error) override;
    bool PostKeys(WindowId window, const KeySequence& keys, std::size_t& failed,
                  std::string& error) override;
    bool CanSendKey(const KeyChord& chord, std::string& error) override;
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error) override;
    // Titles from the system's events, pixels by comparing grabs (Win32WindowWatch).
    std::unique_ptr<IWindowWatch> WatchWindow(WindowId window, const WatchArea& area,
                                              WindowChanged changed) override;

    bool PickDrag(PickedDrag& drag, std::string& error) override;
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) override;
    WindowId GetLastForeignWindow() override;
    bool ListWindows(std::vector<ListedWindow>& windows, std::string& error) override;
    bool ActivateWindow(WindowId window, std::string& error) override;

    bool IsOwnWindow(WindowId window) override;

private:
    // One chord to the window: posted, or as input (with its modifiers, or asInput) while the
    // window is in front.
    bool SendChord(HWND target, const KeyChord& chord, bool asInput, std::string& error);
    HINSTANCE m_instance;
    Win32ScreenGrabber m_grabber;
};
