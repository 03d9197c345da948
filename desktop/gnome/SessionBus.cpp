/*
 * Wraps a GDBus connection to the session bus, with blocking calls and with signals delivered
 * through a main context of its own. Open has to succeed first; until then Call fails with a
 * reason and Subscribe returns 0. Signal handlers run only when that context is iterated, in
 * Dispatch, WaitUntil or the destructor, and so on the thread that calls those. Call waits for its
 * reply without running them.
 */
#include "desktop/gnome/SessionBus.h"

#include <memory>

namespace {
// How long a call may take: mutter answers at once, the shell extension within a frame.
constexpr int kCallTimeoutMs = 5000;

// Keeps the callable alive for the subscription; GLib frees it when the subscription ends.
void DeliverSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                   GVariant* parameters, gpointer data) {
    (*static_cast<std::function<void(GVariant*)>*>(data))(parameters);
}
void FreeCallable(gpointer data) {
    delete static_cast<std::function<void(GVariant*)>*>(data);
}

// Runs the connection's setup with our context as the thread's default, so that its signals
// are delivered there and nowhere else.
class ContextScope {
public:
    // Push and pop have to pair up on the same thread; the scope sees to that on early returns
    // too.
    explicit ContextScope(GMainContext* context) : m_context(context) {
        g_main_context_push_thread_default(m_context);
    }
    ~ContextScope() { g_main_context_pop_thread_default(m_context); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    GMainContext* m_context;
};
} // namespace

SessionBus::SessionBus() : m_context(g_main_context_new()) {}

SessionBus::~SessionBus() {
    // Sends what is still queued before our reference to the connection is dropped.
    if (m_connection) {
        g_dbus_connection_flush_sync(m_connection.get(), nullptr, nullptr);
    }
    m_connection.reset();
    // Let the idle callbacks that free our subscriptions' callables run.
    while (g_main_context_iteration(m_context.get(), FALSE)) {
    }
}

bool SessionBus::Open(std::string& error) {
    ContextScope scope(m_context.get());
    GError* raw = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    ErrorHandle failure(raw);
    if (address == nullptr) {
        error = "no session bus: " + ErrorText(failure, "DBUS_SESSION_BUS_ADDRESS is not set");
        return false;
    }
    // GLib wants the error pointer null before each call; `failure` already owns what the first
    // call left.
    raw = nullptr;
    // This makes a connection of our own instead of the process's shared one, so the flags must
    // ask for the client handshake and the registration with the message bus.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw);
    g_free(address);
    failure.reset(raw);
    if (connection == nullptr) {
        error = "the session bus refused the connection: " + ErrorText(failure, "no reason");
        return false;
    }
    // With exit-on-close set, GLib would end the whole process when the bus goes away.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    m_connection.reset(connection);
    return true;
}

// A failed call counts as no owner: its error is dropped and `owned` stays FALSE.
bool SessionBus::HasOwner(const char* name) {
    std::string ignored;
    const VariantHandle reply =
        Call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "NameHasOwner", g_variant_new("(s)", name), "(b)", ignored);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply.get(), "(b)", &owned);
    }
    return owned != FALSE;
}

// Takes over a floating `parameters` on success and failure alike, so the caller must not free it.
// A method that returns nothing still yields a non-null empty tuple, so null means failure and
// nothing else. `error` is written only on failure.
VariantHandle SessionBus::Call(const char* destination, const char* path, const char* interface,
                               const char* method, GVariant* parameters, const char* replyType,
                               std::string& error) {
    if (!m_connection) {
        // The GDBus call below would have consumed the floating reference; without a connection it
        // is sunk and freed here.
        if (parameters != nullptr) {
            g_variant_unref(g_variant_ref_sink(parameters));
        }
        error = "not connected to the session bus";
        return nullptr;
    }
    GError* raw = nullptr;
    // NO_AUTO_START makes a call to a service that is not running fail instead of launching it. A
    // reply of another type than replyType is an error too, while a null replyType accepts any.
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection.get(), destination, path, interface, method, parameters,
        replyType != nullptr ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        kCallTimeoutMs, nullptr, &raw);
    const ErrorHandle failure(raw);
    if (reply == nullptr) {
        error = std::string(interface) + "." + method + ": " + ErrorText(failure, "no reply");
    }
    return VariantHandle(reply);
}

unsigned SessionBus::Subscribe(const char* sender, const char* interface, const char* member,
                               const char* path, std::function<void(GVariant*)> received) {
    if (!m_connection) {
        return 0;
    }
    // GLib remembers the context that is the thread's default at this moment and delivers the
    // signal there, so the scope has to surround the subscription.
    ContextScope scope(m_context.get());
    return g_dbus_connection_signal_subscribe(
        m_connection.get(), sender, interface, member, path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        DeliverSignal, new std::function<void(GVariant*)>(std::move(received)), FreeCallable);
}

void SessionBus::Unsubscribe(unsigned id) {
    // Id 0 is what Subscribe returns without a connection, so callers may pass it on unchecked.
    if (m_connection && id != 0) {
        g_dbus_connection_signal_unsubscribe(m_connection.get(), id);
    }
}

void SessionBus::Dispatch() {
    // FALSE keeps each iteration from blocking, so this ends as soon as nothing is ready.
    while (g_main_context_iteration(m_context.get(), FALSE)) {
    }
}

// Signals already queued are handled first and `done` is asked before the clock, so even a zero
// timeout gets one check. The clock counts microseconds: 5 seconds become 5000 * 1000.
bool SessionBus::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const gint64 end = g_get_monotonic_time() + timeout.count() * 1000;
    Dispatch();
    while (!done()) {
        // Microseconds, while the timer takes milliseconds; the + 1 rounds up, so 400 left gives a
        // wait of 1 ms and not a busy loop of zero waits.
        const gint64 left = end - g_get_monotonic_time();
        if (left <= 0) {
            return false;
        }
        // A timer source wakes the wait at the deadline; a signal wakes it sooner.
        GSource* timer = g_timeout_source_new(static_cast<guint>(left / 1000 + 1));
        g_source_set_callback(
            timer, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(timer, m_context.get());
        g_main_context_iteration(m_context.get(), TRUE);
        // A signal may have ended the wait before the timer fired, so the timer is removed each
        // round or it would stay in the context.
        g_source_destroy(timer);
        g_source_unref(timer);
    }
    return true;
}
