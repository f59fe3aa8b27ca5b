#pragma once
// Owning handles for what GLib and GIO hand out: each frees its object with GLib's own function
// when it goes, however the scope ends. (GLib's g_autoptr does this for C, but its variables
// cannot be moved, returned or kept in containers.) Header only: the parts that include it link
// GLib themselves.
#include <glib-object.h>

#include <memory>

namespace Tresora::Platform {

template <auto Free>
struct GLibFree {
    template <class T>
    void operator()(T* p) const noexcept {
        if (p) Free(p);
    }
};

// A string GLib allocated (g_strdup, g_filename_to_uri, g_content_type_guess...).
using GCharPtr = std::unique_ptr<gchar, GLibFree<g_free>>;
using GErrorPtr = std::unique_ptr<GError, GLibFree<g_error_free>>;
// One reference to a GObject (a GAppInfo, a GIcon, a PangoLayout...).
template <class T>
using GObjectPtr = std::unique_ptr<T, GLibFree<g_object_unref>>;
// A list whose cells are freed, not what they point to.
using GListPtr = std::unique_ptr<GList, GLibFree<g_list_free>>;

// A list holding one reference to each of its GObjects, all given back with it.
struct GObjectListFree {
    void operator()(GList* list) const noexcept { g_list_free_full(list, g_object_unref); }
};
using GObjectListPtr = std::unique_ptr<GList, GObjectListFree>;

// A main-loop source: taken out of its context, then its reference given back.
struct GSourceFree {
    void operator()(GSource* source) const noexcept {
        g_source_destroy(source);
        g_source_unref(source);
    }
};
using GSourcePtr = std::unique_ptr<GSource, GSourceFree>;

}  // namespace Tresora::Platform
