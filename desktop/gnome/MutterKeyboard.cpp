/*
 * Types keys through a mutter RemoteDesktop session over the session bus. Open has to succeed
 * before Send is of use: it creates the session, keeps the object path from the reply and starts
 * it, and the later calls address that path. The destructor stops a session whose path was kept,
 * even one whose Start failed.
 */
#include "desktop/gnome/MutterKeyboard.h"

namespace {
const char kService[] = "org.gnome.Mutter.RemoteDesktop";
const char kSessionInterface[] = "org.gnome.Mutter.RemoteDesktop.Session";
// Shift alone types nothing: mutter can lose the first key after Start, so this one goes first.
constexpr std::uint32_t kHarmlessKeysym = 0xffe1; // Shift_L
} // namespace

MutterKeyboard::~MutterKeyboard() {
    if (!m_session.empty()) {
        std::string ignored;
        m_bus.Call(kService, m_session.c_str(), kSessionInterface, "Stop", nullptr, nullptr,
                   ignored);
    }
}

bool MutterKeyboard::Open(std::string& error) {
    const VariantHandle created = m_bus.Call(kService, "/org/gnome/Mutter/RemoteDesktop", kService,
                                             "CreateSession", nullptr, "(o)", error);
    if (!created) {
        return false;
    }
    const gchar* path = nullptr;
    // "&o" only borrows the string from the reply, so it is copied into m_session while `created`
    // still holds it.
    g_variant_get(created.get(), "(&o)", &path);
    m_session = path;
    if (!m_bus.Call(kService, m_session.c_str(), kSessionInterface, "Start", nullptr, nullptr,
                    error)) {
        return false;
    }
    return Send(kHarmlessKeysym, true, error) && Send(kHarmlessKeysym, false, error);
}

bool MutterKeyboard::Send(std::uint32_t keysym, bool pressed, std::string& error) {
    return m_bus.Call(kService, m_session.c_str(), kSessionInterface, "NotifyKeyboardKeysym",
                      g_variant_new("(ub)", keysym, pressed ? TRUE : FALSE), nullptr,
                      error) != nullptr;
}
