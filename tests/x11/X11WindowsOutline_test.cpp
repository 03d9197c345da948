// What X11Windows puts on screen and finds for the configuration dialog's "Show": the outline
// around a rectangle of a window, counted from the window's outer corner, gone with its owner;
// and the window of another application the user had in front.
#include "X11WindowsFixture.h"
#include "desktop/Desktop.h"

#include <set>

using namespace x11test;

namespace {

class X11WindowsOutlineTest : public X11WindowsFixture, public testing::TestWithParam<ServerSetup> {
protected:
    void SetUp() override { StartServer(GetParam()); }

    // The viewable override-redirect children of the root.
    std::set<::Window> OverrideRedirectWindows() {
        std::set<::Window> found;
        ::Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(m_probe, DefaultRootWindow(m_probe), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(m_probe, children[i], &a) && a.override_redirect &&
                    a.map_state == IsViewable) {
                    found.insert(children[i]);
                }
            }
            XFree(children);
        }
        return found;
    }

    // The corner of the root's child that holds the window, border included.
    std::pair<int, int> OuterCorner(::Window window) {
        ::Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        while (XQueryTree(m_probe, window, &root, &parent, &children, &count) && parent != root) {
            XFree(children);
            window = parent;
        }
        XFree(children);
        XWindowAttributes a{};
        XGetWindowAttributes(m_probe, window, &a);
        return {a.x - a.border_width, a.y - a.border_width};
    }
};

INSTANTIATE_TEST_SUITE_P(, X11WindowsOutlineTest,
                         testing::Values(ServerSetup{24, true}, ServerSetup{24, false}),
                         [](const auto& info) { return Name(info.param); });

// Three pixels wide, just outside the rectangle; the bars go when the outline does.
TEST_P(X11WindowsOutlineTest, OutlineSurroundsTheRectangleFromTheOuterCornerUntilItGoes) {
    auto& target = StartTarget({"--pos", "40,60", "--size", "200x150"});
    const auto [outerX, outerY] = OuterCorner(target.Window());
    const std::set<::Window> before = OverrideRedirectWindows();

    auto outline = m_windows.ShowOutline(target.Window(), 5, 7, 20, 10);
    ASSERT_NE(outline, nullptr);
    std::set<::Window> bars = OverrideRedirectWindows();
    for (const ::Window w : before) {
        bars.erase(w);
    }
    ASSERT_EQ(bars.size(), 4u);
    int left = 1 << 30, top = 1 << 30, right = -(1 << 30), bottom = -(1 << 30);
    for (const ::Window bar : bars) {
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(m_probe, bar, &a));
        const int b = a.border_width;
        left = std::min(left, a.x);
        top = std::min(top, a.y);
        right = std::max(right, a.x + a.width + 2 * b);
        bottom = std::max(bottom, a.y + a.height + 2 * b);
        EXPECT_EQ(std::min(a.width, a.height) + 2 * b, 3) << "a bar three pixels wide";
    }
    EXPECT_EQ(left, outerX + 5 - 3);
    EXPECT_EQ(top, outerY + 7 - 3);
    EXPECT_EQ(right, outerX + 5 + 20 + 3);
    EXPECT_EQ(bottom, outerY + 7 + 10 + 3);

    outline.reset();
    EXPECT_EQ(OverrideRedirectWindows(), before);

    target.Process().Stop();
    EXPECT_TRUE(Eventually([&] { return m_windows.GetWindowText(target.Window()).empty(); }));
    EXPECT_EQ(m_windows.ShowOutline(target.Window(), 5, 7, 20, 10), nullptr);
}

// The topmost window that is not ours; ours (by the caller's word) are passed over.
TEST_P(X11WindowsOutlineTest, LastForeignWindowIsTheTopmostOneNotOurs) {
    auto& below = StartTarget({"--pos", "20,20", "--size", "200x150"});
    auto& above = StartTarget({"--pos", "100,60", "--size", "200x150"});
    const auto none = [](WindowId) { return false; };
    EXPECT_TRUE(Eventually([&] { return m_windows.GetLastForeignWindow(none) == above.Window(); }));
    EXPECT_EQ(
        m_windows.GetLastForeignWindow([&](WindowId window) { return window == above.Window(); }),
        below.Window());
    EXPECT_EQ(m_windows.GetLastForeignWindow([](WindowId) { return true; }), kNoWindow);
}

} // namespace
