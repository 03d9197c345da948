// Owning handles for the GLib and GIO objects the GNOME face holds: each is released when its
// handle goes, so no path forgets an unref.
#pragma once

#include <gio/gio.h>

#include <memory>
#include <string>

struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GMainContextUnref {
    void operator()(GMainContext* context) const { g_main_context_unref(context); }
};

using VariantHandle = std::unique_ptr<GVariant, GVariantUnref>;
using ConnectionHandle = std::unique_ptr<GDBusConnection, GObjectUnref>;
using ErrorHandle = std::unique_ptr<GError, GErrorFree>;
using ContextHandle = std::unique_ptr<GMainContext, GMainContextUnref>;

// The message of a GError, or `fallback` when there is none.
inline std::string ErrorText(const ErrorHandle& error, const char* fallback) {
    return error && error->message != nullptr ? std::string(error->message) : fallback;
}
