/*
 * Records one window through a mutter ScreenCast session and learns which PipeWire node carries
 * it. Start keeps a strict order: create the session, ask for the window's stream, subscribe to
 * the signal that names the node, and only then start the session. The signal handlers set
 * m_closed and m_node while the bus is dispatched, which Start does by waiting and Closed does
 * before it answers.
 */
#include "desktop/gnome/MutterWindowCast.h"

#include <chrono>

namespace {
const char kService[] = "org.gnome.Mutter.ScreenCast";
const char kSessionInterface[] = "org.gnome.Mutter.ScreenCast.Session";
const char kStreamInterface[] = "org.gnome.Mutter.ScreenCast.Stream";
// Mutter's cursor modes: 0 leaves the pointer out of the frames.
constexpr std::uint32_t kCursorHidden = 0;
constexpr auto kNodeTimeout = std::chrono::seconds(5);
} // namespace

MutterWindowCast::~MutterWindowCast() {
    // The Closed handler captures `this`, so it has to go before the object does.
    m_bus.Unsubscribe(m_closedSignal);
    if (!m_session.empty() && !m_closed) {
        std::string ignored;
        m_bus.Call(kService, m_session.c_str(), kSessionInterface, "Stop", nullptr, nullptr,
                   ignored);
    }
}

bool MutterWindowCast::Start(std::optional<std::uint64_t> windowId, std::string& error) {
    GVariantBuilder sessionProperties;
    g_variant_builder_init(&sessionProperties, G_VARIANT_TYPE("a{sv}"));
    const VariantHandle created =
        m_bus.Call(kService, "/org/gnome/Mutter/ScreenCast", kService, "CreateSession",
                   g_variant_new("(a{sv})", &sessionProperties), "(o)", error);
    if (!created) {
        return false;
    }
    const gchar* sessionPath = nullptr;
    g_variant_get(created.get(), "(&o)", &sessionPath);
    m_session = sessionPath;
    m_closedSignal = m_bus.Subscribe(kService, kSessionInterface, "Closed", m_session.c_str(),
                                     [this](GVariant*) { m_closed = true; });

    GVariantBuilder streamProperties;
    g_variant_builder_init(&streamProperties, G_VARIANT_TYPE("a{sv}"));
    if (windowId) {
        g_variant_builder_add(&streamProperties, "{sv}", "window-id",
                              g_variant_new_uint64(*windowId));
    }
    g_variant_builder_add(&streamProperties, "{sv}", "cursor-mode",
                          g_variant_new_uint32(kCursorHidden));
    const VariantHandle recorded =
        m_bus.Call(kService, m_session.c_str(), kSessionInterface, "RecordWindow",
                   g_variant_new("(a{sv})", &streamProperties), "(o)", error);
    if (!recorded) {
        return false;
    }
    const gchar* streamPath = nullptr;
    g_variant_get(recorded.get(), "(&o)", &streamPath);
    bool added = false;
    // Subscribed before the session starts: a signal sent during the Start call then waits in the
    // bus's context until WaitUntil dispatches it.
    const unsigned addedSignal = m_bus.Subscribe(kService, kStreamInterface, "PipeWireStreamAdded",
                                                 streamPath, [this, &added](GVariant* parameters) {
                                                     g_variant_get(parameters, "(u)", &m_node);
                                                     added = true;
                                                 });
    const bool started = m_bus.Call(kService, m_session.c_str(), kSessionInterface, "Start",
                                    nullptr, nullptr, error) != nullptr;
    // A closed session ends the wait early instead of using up the timeout, so `added` is checked
    // once more to tell the two endings apart.
    const bool gotNode =
        started && m_bus.WaitUntil([&] { return added || m_closed; }, kNodeTimeout) && added;
    // The handler refers to the local `added`, so it must be gone before Start returns, whether or
    // not a node came.
    m_bus.Unsubscribe(addedSignal);
    // When the Start call itself failed, `error` already holds its reason and is left alone.
    if (started && !gotNode) {
        error = m_closed ? "mutter closed the screen cast at once"
                         : "mutter gave no PipeWire stream for the window";
    }
    return gotNode;
}

bool MutterWindowCast::Closed() {
    m_bus.Dispatch();
    return m_closed;
}
