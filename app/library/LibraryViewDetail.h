#pragma once
// What the parts of the library view (LibraryController and the presenter, editing commands
// and document it delegates to) share: names of a path's leaf and folder, and the test of a
// folder key against a special one. Included by their sources only.
#include "platform/CString.h"

namespace Tresora::UI::LibraryViewDetail {

inline CString FileNameOf(const CString& path) {
    size_t slash = path.rfind('/');
    return slash == CString::npos ? path : path.substr(slash + 1);
}

inline CString FolderOf(const CString& path) {
    size_t slash = path.rfind('/');
    return slash == CString::npos ? CString() : path.substr(0, slash);
}

inline bool IsKey(const CString& key, const char* special) {
    return Platform::EqualsNoCase(key, special);
}

}  // namespace Tresora::UI::LibraryViewDetail
