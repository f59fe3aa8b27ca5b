/*
 * Cuts paths as plain text, at the last '/' and the last '.'. ExtensionOf and StemOf start from
 * FileNameOf, so a dot in a folder name does not count, and stem plus extension gives the file
 * name back.
 */
#include "platform/PathParts.h"

namespace Tresora::Platform {

CString FolderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    std::string_view folder = path.substr(0, slash + 1);
    // "a//b" lies in "a"; a folder made of slashes alone ("/", "//") is the root and stays.
    const size_t last = folder.find_last_not_of('/');
    if (last != std::string_view::npos) folder = folder.substr(0, last + 1);
    return CString(folder);
}

CString FileNameOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return CString(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

CString ExtensionOf(std::string_view path) {
    const CString name = FileNameOf(path);
    const size_t dot = name.rfind('.');
    const size_t first = name.find_first_not_of('.');
    // For "..x" dot is 1 and first is 2: the last dot still belongs to the leading ones.
    if (dot == CString::npos || first == CString::npos || dot < first) return CString();
    return name.substr(dot);
}

CString StemOf(std::string_view path) {
    const CString name = FileNameOf(path);
    return name.substr(0, name.size() - ExtensionOf(name).size());
}

}  // namespace Tresora::Platform
