// A platform made of two backends: one gives our own windows and the process (the UI face), the
// other the windows of other applications (the desktop face). On sway the UI stays FLTK under
// XWayland while the desktop is read through the compositor.
#pragma once

#include <functional>

#include "desktop/Desktop.h"

// Each call goes straight to one of the two backends, and results and error texts come back
// unchanged. Window ids are passed on untranslated, so a caller must give the window calls ids in
// the desktop's naming, not the UI's.
class ComposedPlatform : public IPlatform {
public:
    // isOwnWindow tells our own windows among the desktop's: the two faces name windows apart.
    ComposedPlatform(IPlatform& ui, IDesktop& desktop, std::function<bool(WindowId)> isOwnWindow);

    // The id comes from the desktop face, so it can be handed back to the other window calls here,
    // which ask that same face.
    WindowId GetForegroundWindow() override { return m_desktop.GetForegroundWindow(); }
    std::string GetWindowText(WindowId window) override { return m_desktop.GetWindowText(window); }
    bool PostKey(WindowId window, const KeyChord& chord, std::string& error) override {
        return m_desktop.PostKey(window, chord, error);
    }
    bool PostKeys(WindowId window, const KeySequence& keys, std::size_t& failed,
                  std::string& error) override {
        return m_desktop.PostKeys(window, keys, failed, error);
    }
    bool CanSendKey(const KeyChord& chord, std::string& error) override {
        return m_desktop.CanSendKey(chord, error);
    }
    bool GrabWindowPixels(WindowId window, int x, int y, int w, int h, ScreenBitmap& frame,
                          std::string& error) override {
        return m_desktop.GrabWindowPixels(window, x, y, w, h, frame, error);
    }
    std::string ScreenGrabReason() override { return m_desktop.ScreenGrabReason(); }
    void PrepareGrabs(WindowId window) override { m_desktop.PrepareGrabs(window); }
    void ReleaseGrabs(WindowId window) override { m_desktop.ReleaseGrabs(window); }
    // The caller owns the returned watch; nothing here keeps track of it. The callback arrives by
    // value and is moved on, which spares a copy.
    std::unique_ptr<IWindowWatch> WatchWindow(WindowId window, const WatchArea& area,
                                              WindowChanged changed) override {
        return m_desktop.WatchWindow(window, area, std::move(changed));
    }
    bool PickDrag(PickedDrag& drag, std::string& error) override {
        return m_desktop.PickDrag(drag, error);
    }
    std::unique_ptr<IOutline> ShowOutline(WindowId window, int x, int y, int w, int h) override {
        return m_desktop.ShowOutline(window, x, y, w, h);
    }
    WindowId GetLastForeignWindow() override { return m_desktop.GetLastForeignWindow(); }
    bool CanPickAndShow() override { return m_desktop.CanPickAndShow(); }
    std::string DesktopNotice() override { return m_desktop.DesktopNotice(); }

    // From here on the UI face answers, except for IsOwnWindow.
    std::string GetModuleFileName() override { return m_ui.GetModuleFileName(); }
    std::string GetCurrentDirectory() override { return m_ui.GetCurrentDirectory(); }
    std::string GetUserHomeDirectory() override { return m_ui.GetUserHomeDirectory(); }
    // Asks the callback and not m_ui, because the id is in the desktop's naming. The callback must
    // not be empty: calling an empty std::function throws std::bad_function_call.
    bool IsOwnWindow(WindowId window) override { return m_isOwnWindow(window); }
    std::unique_ptr<IDialogPeer> CreateDialogPeer(CDialog& owner,
                                                  const DialogTemplate& dialog) override {
        return m_ui.CreateDialogPeer(owner, dialog);
    }
    void MessageBox(const std::string& text, const std::string& caption,
                    MessageBoxIcon icon) override {
        m_ui.MessageBox(text, caption, icon);
    }

private:
    // Neither backend is owned: both must outlive this object, and whatever the callback below
    // captures by reference must too.
    IPlatform& m_ui;
    IDesktop& m_desktop;
    std::function<bool(WindowId)> m_isOwnWindow;
};
