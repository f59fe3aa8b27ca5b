// The type name of a file as the desktop shows it: GIO guesses the content type from the name
// through the shared MIME database and gives its description in the user's language and the
// names of its icon in the desktop's icon theme.
#include "core/library/ShellTypeName.h"
#include "platform/GLibHandles.h"

#include <gio/gio.h>

#include <memory>
#include <vector>

namespace {

using GText = Tresora::Platform::GCharPtr;

}  // namespace

CString GetShellTypeName(const CString& path) {
    if (path.empty() || path.back() == '/') return CString();
    gboolean uncertain = FALSE;
    // Only the name is looked at: no byte of the file is read.
    GText type(g_content_type_guess(path.c_str(), nullptr, 0, &uncertain));
    if (!type || uncertain || g_content_type_is_unknown(type.get())) return CString();
    GText description(g_content_type_get_description(type.get()));
    return description ? CString(description.get()) : CString();
}

std::vector<CString> GetShellTypeIconNames(const CString& path) {
    std::vector<CString> names;
    if (path.empty()) return names;
    GText type(g_content_type_guess(path.c_str(), nullptr, 0, nullptr));
    if (!type) return names;
    Tresora::Platform::GObjectPtr<GIcon> icon(g_content_type_get_icon(type.get()));
    if (icon && G_IS_THEMED_ICON(icon.get()))
        for (const gchar* const* name = g_themed_icon_get_names(G_THEMED_ICON(icon.get()));
             name && *name; ++name)
            names.emplace_back(*name);
    GText generic(g_content_type_get_generic_icon_name(type.get()));
    if (generic) names.emplace_back(generic.get());
    return names;
}
