#include "ui/fltk/FltkModalLoop.h"

#include <FL/Fl.H>

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Innermost last.
std::vector<FltkModalLoop*>& OpenLoops() {
    static std::vector<FltkModalLoop*> loops;
    return loops;
}

// Fl::wait() with no argument returns at once while no window is shown; this one always sleeps
// until an event, a timer or a watched descriptor wakes it.
constexpr double kForever = 1e20;

// While an idle callback is registered, Fl::wait() does not sleep.
void StayAwake(void*) {}
} // namespace

FltkModalLoop::FltkModalLoop(std::function<void()> cancel) : m_cancel(std::move(cancel)) {
    OpenLoops().push_back(this);
}

FltkModalLoop::~FltkModalLoop() {
    auto& loops = OpenLoops();
    loops.erase(std::remove(loops.begin(), loops.end(), this), loops.end());
}

void FltkModalLoop::Run(const std::function<bool()>& done) {
    while (!done()) {
        Fl::wait(kForever);
        Fl::remove_idle(&StayAwake);
    }
}

void FltkModalLoop::Wake() {
    if (!Fl::has_idle(&StayAwake)) {
        Fl::add_idle(&StayAwake);
    }
}

void CancelAllModalLoops() {
    // A cancel handler may open a window of its own (a message box); it is not asked to close.
    std::vector<FltkModalLoop*> loops = OpenLoops();
    for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
        const auto& current = OpenLoops();
        if (std::find(current.begin(), current.end(), *it) != current.end() && (*it)->m_cancel) {
            (*it)->m_cancel();
        }
    }
}
