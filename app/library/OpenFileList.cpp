#include "app/library/OpenFileList.h"

#include <algorithm>

void OpenFileList::RemoveClosed(const std::function<bool(const CString&)>& isLocked) {
    std::erase_if(m_records, [&](const OpenFileRecord& r) { return !isLocked(r.path); });
}
