/*
 * Asks the GNOME Shell extension for its windows over the borrowed SessionBus and turns the
 * replies into ShellWindow values. List makes the call and passes the reply to ParseShellWindows;
 * Find fetches a fresh list and searches that, so no window is remembered between calls.
 */
#include "desktop/gnome/ShellWindows.h"

std::optional<std::vector<ShellWindow>> ParseShellWindows(GVariant* reply) {
    // The type is checked first because g_variant_get needs a value that matches its format
    // string.
    if (reply == nullptr || !g_variant_is_of_type(reply, G_VARIANT_TYPE(kShellWindowsListType))) {
        return std::nullopt;
    }
    std::vector<ShellWindow> windows;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(a(tsiiiibu))", &iter);
    guint64 id = 0;
    const gchar* title = nullptr;
    gint32 x = 0, y = 0, width = 0, height = 0;
    gboolean focused = FALSE;
    guint32 pid = 0;
    // "&s" lends the title out of the variant without copying; the std::string in ShellWindow
    // makes the copy that outlives the reply.
    while (g_variant_iter_next(iter, "(t&siiiibu)", &id, &title, &x, &y, &width, &height, &focused,
                               &pid)) {
        windows.push_back({id, title, x, y, width, height, focused != FALSE, pid});
    }
    g_variant_iter_free(iter);
    return windows;
}

std::optional<std::vector<ShellWindow>> ShellWindows::List(std::string& error) {
    const VariantHandle reply =
        m_bus.Call(kShellWindowsName, kShellWindowsPath, kShellWindowsInterface, "List", nullptr,
                   kShellWindowsListType, error);
    if (!reply) {
        return std::nullopt;
    }
    return ParseShellWindows(reply.get());
}

std::optional<ShellWindow> ShellWindows::Find(std::uint64_t id) {
    std::string ignored;
    const auto windows = List(ignored);
    if (windows) {
        for (const ShellWindow& window : *windows) {
            if (window.id == id) {
                return window;
            }
        }
    }
    return std::nullopt;
}

bool ShellWindows::Activate(std::uint64_t id, std::string& error) {
    const VariantHandle reply =
        m_bus.Call(kShellWindowsName, kShellWindowsPath, kShellWindowsInterface, "Activate",
                   g_variant_new("(t)", static_cast<guint64>(id)), "(b)", error);
    // Stays FALSE when no reply came, and the bus's own reason is then left in `error`.
    gboolean done = FALSE;
    if (reply) {
        g_variant_get(reply.get(), "(b)", &done);
    }
    if (reply && done == FALSE) {
        error = "GNOME Shell did not activate the window";
    }
    return done != FALSE;
}
