#pragma once
// What the parts of the library view (LibraryController and the presenter, editing commands
// and document it delegates to) share: names of a path's leaf and folder, and the test of a
// folder key against a special one. Included by their sources only.
#include "platform/CString.h"
#include "platform/PathParts.h"

namespace Tresora::UI::LibraryViewDetail {

using Platform::FileNameOf;
using Platform::FolderOf;

inline bool IsKey(const CString& key, const char* special) {
    return Platform::EqualsNoCase(key, special);
}

}  // namespace Tresora::UI::LibraryViewDetail
