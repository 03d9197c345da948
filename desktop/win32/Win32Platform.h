// The Windows backend of the platform layer: real Win32 dialogs for our own windows, and the
// window manager and GDI for the windows of other applications.
#pragma once

#include "base/win32/Win32Api.h"

#include "desktop/Desktop.h"
#include "desktop/win32/Win32ScreenGrabber.h"

class Win32Platform : public IPlatform {
public:
    // instance: the module whose resources the dialogs are made in.
    explicit Win32Platform(HINSTANCE instance);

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

    std::string TextToUtf8(const std::string& text) override;
    std::string GetModuleFileName() override;
    std::string GetCurrentDirectory() override;
    // Windows keeps the default output base at "C:\buffer": no home directory is needed.
    std::string GetUserHomeDirectory() override { return {}; }

    bool IsOwnWindow(WindowId window) override;
    std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner,
                                                  const DialogTemplate& dialog) override;
    void MessageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override;

    static HWND ToHwnd(WindowId window) {
        return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    }
    static WindowId ToWindowId(HWND window) {
        return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(window));
    }

private:
    // One chord to the window: posted, or as input (with its modifiers, or asInput) while the
    // window is in front.
    bool SendChord(HWND target, const KeyChord& chord, bool asInput, std::string& error);
    HINSTANCE m_instance;
    Win32ScreenGrabber m_grabber;
};
