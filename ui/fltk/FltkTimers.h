// The timers of one window on FLTK's event loop: each id fires after every period until it is
// killed or the window goes. They fire inside any nested modal loop too.
#pragma once

#include <functional>
#include <map>
#include <memory>

class FltkTimers {
public:
    explicit FltkTimers(std::function<void(unsigned)> fire);
    ~FltkTimers();
    FltkTimers(const FltkTimers&) = delete;
    FltkTimers& operator=(const FltkTimers&) = delete;

    // Setting a running id restarts it with the new period.
    void Set(unsigned id, int periodMs);
    void Kill(unsigned id);
    void KillAll();
    bool Running(unsigned id) const { return m_timers.count(id) != 0; }

private:
    struct Timer {
        FltkTimers* owner;
        unsigned id;
        double periodSeconds;
    };
    static void Fire(void* data);

    std::function<void(unsigned)> m_fire;
    std::map<unsigned, std::unique_ptr<Timer>> m_timers;
};
