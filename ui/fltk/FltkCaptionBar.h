// The small caption our main window draws itself (title text and a close box), so that its
// height, the double-click and the drag are the same under every window manager.
#pragma once

#include <FL/Fl_Widget.H>

#include <string>

class FltkCaptionHost {
public:
    virtual ~FltkCaptionHost() = default;
    virtual const std::string& CaptionText() const = 0;
    // Mouse button 1 went down on the caption (not on the close box); position in root pixels.
    virtual void CaptionPressed(int xRoot, int yRoot) = 0;
    virtual void CaptionDoubleClicked(int xRoot, int yRoot) = 0;
    virtual void CaptionDragged(int xRoot, int yRoot) = 0;
    virtual void CaptionReleased() = 0;
    virtual void CloseBoxClicked(int xRoot, int yRoot) = 0;
};

class FltkCaptionBar : public Fl_Widget {
public:
    static constexpr int kHeight = 21;

    FltkCaptionBar(int x, int y, int w, FltkCaptionHost& host);

    int handle(int event) override;

    // The close box in window coordinates.
    int CloseBoxX() const;
    int CloseBoxY() const;
    static constexpr int kCloseBoxW = 16;
    static constexpr int kCloseBoxH = 14;

protected:
    void draw() override;

private:
    bool InCloseBox() const;

    FltkCaptionHost& m_host;
    bool m_closePressed = false;
    bool m_closeArmed = false; // pressed and the pointer still over it
};
