/*
 * Compares names exactly, case included, with the lists a provider fills, and keeps a detected
 * folder once it proves usable.
 */
#include "app/cloud/CloudBase.h"

#include <algorithm>

#include "app/cloud/CloudFiles.h"

bool CloudBase::IsExcludedFile(const CString& name) const {
    return std::find(excludedFiles.begin(), excludedFiles.end(), name) != excludedFiles.end();
}

bool CloudBase::IsExcludedFolder(const CString& name) const {
    return std::find(excludedFolders.begin(), excludedFolders.end(), name) !=
           excludedFolders.end();
}

// For "a/b/c" it compares "a", "b" and "c", so an excluded "b" matches but "ab" does not. An empty
// path or a trailing slash gives one empty component.
bool CloudBase::PathHasExcludedFolder(const CString& path) const {
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        size_t stop = slash == CString::npos ? path.size() : slash;
        if (IsExcludedFolder(path.substr(start, stop - start))) return true;
        if (slash == CString::npos) break;
        start = slash + 1;
    }
    return false;
}

bool CloudBase::Accept(const CString& candidate) {
    if (!Tresora::Cloud::IsUsableFolder(candidate)) return false;
    folder = candidate;
    return true;
}
