/*
 * Climbs and searches the X window tree with one XQueryTree round trip per window visited. The
 * upward walks stop at the child of the root, which stands for the frame, and the geometry
 * functions build on that result. Finding a client goes up first and searches down from the
 * top-level only when the way up carried no WM_STATE. Each walk is bounded by the same depth
 * limit.
 */
#include "desktop/x11/X11WindowTree.h"

#include <deque>

#include "base/x11/X11Property.h"

namespace {
// Deeper trees than this are not window-manager frames; stop rather than walk for ever.
constexpr int kMaxDepth = 64;

struct Tree {
    Window root = None;
    Window parent = None;
    XFreePtr<Window> children;
    unsigned int count = 0;
};

bool QueryTree(Display* display, Window window, Tree& tree) {
    Window* children = nullptr;
    // The child array is Xlib's to allocate and ours to free, so the tree takes it over whatever
    // the status was.
    const Status ok = XQueryTree(display, window, &tree.root, &tree.parent, &children, &tree.count);
    tree.children.reset(children);
    return ok != 0;
}

// Breadth first, so a frame's direct client is found before anything nested deeper.
Window FindDown(Display* display, Window top, Atom wmState) {
    std::deque<std::pair<Window, int>> pending{{top, 0}};
    while (!pending.empty()) {
        const auto [window, depth] = pending.front();
        pending.pop_front();
        if (HasProperty(display, window, wmState)) {
            return window;
        }
        Tree tree;
        // Windows at the depth limit are still tested for the property, but their children are not
        // queued.
        if (depth < kMaxDepth && QueryTree(display, window, tree)) {
            for (unsigned int i = 0; i < tree.count; ++i) {
                pending.emplace_back(tree.children.get()[i], depth + 1);
            }
        }
    }
    return None;
}
} // namespace

Window ParentOf(Display* display, Window window) {
    Tree tree;
    if (!QueryTree(display, window, tree)) {
        return None;
    }
    return tree.parent;
}

Window TopLevelOf(Display* display, Window window) {
    for (int depth = 0; depth < kMaxDepth && window != None; ++depth) {
        Tree tree;
        // The root has no parent, so starting from it ends here with None.
        if (!QueryTree(display, window, tree) || tree.parent == None) {
            return None;
        }
        if (tree.parent == tree.root) {
            return window;
        }
        window = tree.parent;
    }
    return None;
}

bool FindFrame(Display* display, Window window, FramePlace& place) {
    const Window top = TopLevelOf(display, window);
    Window root = None;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // A child of the root: its position is the outer corner of its border, in screen pixels.
    if (top == None ||
        !XGetGeometry(display, top, &root, &place.x, &place.y, &width, &height, &border, &depth)) {
        return false;
    }
    place.frame = top;
    place.border = static_cast<int>(border);
    // XGetGeometry leaves the border out of the size: 800 wide with a border of 2 gives 804.
    place.outerWidth = static_cast<int>(width + 2 * border);
    place.outerHeight = static_cast<int>(height + 2 * border);
    return true;
}

bool OuterOrigin(Display* display, Window window, int& x, int& y) {
    FramePlace place;
    if (!FindFrame(display, window, place)) {
        return false;
    }
    x = place.x;
    y = place.y;
    return true;
}

// Compares before it climbs, so a window counts as inside itself and equal ids cost no request.
bool IsSameOrInside(Display* display, Window window, Window ancestor) {
    for (int depth = 0; depth < kMaxDepth && window != None; ++depth) {
        if (window == ancestor) {
            return true;
        }
        window = ParentOf(display, window);
    }
    return false;
}

Window ClientWindowOf(Display* display, Window window, Atom wmState) {
    Window top = None;
    for (int depth = 0; depth < kMaxDepth && window != None; ++depth) {
        if (HasProperty(display, window, wmState)) {
            return window;
        }
        Tree tree;
        if (!QueryTree(display, window, tree) || tree.parent == None) {
            return None; // gone, or the root itself
        }
        if (tree.parent == tree.root) {
            // Nothing from the window up to the frame had the property; the search now turns
            // downwards from here.
            top = window;
            break;
        }
        window = tree.parent;
    }
    if (top == None) {
        return None;
    }
    const Window client = FindDown(display, top, wmState);
    // A top-level without WM_STATE anywhere below it stands for its own client.
    return client != None ? client : top;
}
