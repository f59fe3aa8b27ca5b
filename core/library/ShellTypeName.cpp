// The type name of a file as the desktop shows it: GIO guesses the content type from the name
// through the shared MIME database and gives its description in the user's language.
#include "core/library/ShellTypeName.h"

#include <gio/gio.h>

#include <memory>

namespace {

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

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
