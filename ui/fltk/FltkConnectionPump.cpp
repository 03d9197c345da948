/*
 * Registers one callback with FLTK both as a socket watcher and as a check. Both registrations
 * hold this object's address, so they last exactly as long as it does.
 */
#include "ui/fltk/FltkConnectionPump.h"

#include <FL/Fl.H>

#include <utility>

FltkConnectionPump::FltkConnectionPump(int fd, std::function<void()> pump)
    : m_fd(fd), m_pump(std::move(pump)) {
    Fl::add_fd(m_fd, FL_READ, &FltkConnectionPump::Readable, this);
    Fl::add_check(&FltkConnectionPump::BeforeWait, this);
}

std::shared_ptr<void> FltkConnectionPump::Start(int fd, std::function<void()> pump) {
    return std::make_shared<FltkConnectionPump>(fd, std::move(pump));
}

FltkConnectionPump::~FltkConnectionPump() {
    // FLTK finds the check by function and data pointer, so both must match those given to
    // add_check.
    Fl::remove_check(&FltkConnectionPump::BeforeWait, this);
    Fl::remove_fd(m_fd, FL_READ);
}

void FltkConnectionPump::Readable(int, void* data) {
    static_cast<FltkConnectionPump*>(data)->m_pump();
}

void FltkConnectionPump::BeforeWait(void* data) {
    static_cast<FltkConnectionPump*>(data)->m_pump();
}
