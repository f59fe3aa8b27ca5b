// The library model: the flat list, the folders, the favourites and the search result.
#include "CSADirRead.h"

#include <algorithm>

#include "EncryptedFileUtils.h"

using Tresora::Platform::EqualsNoCase;
using Tresora::Platform::ToLowerAscii;

namespace {

using FileList = CSADirRead::FileList;

// The first entry whose path equals path exactly, or end.
FileList::iterator FindByPath(FileList& list, const CString& path) {
    return std::find_if(list.begin(), list.end(),
                        [&](const CSADirRead::CSAFileEntry& e) { return e.path == path; });
}

bool EraseFirstByPath(FileList& list, const CString& path) {
    auto it = FindByPath(list, path);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

// The folder of that key, or null; never creates one.
FileList* FindFolder(CSADirRead::LibraryMap& library, const CString& key) {
    auto it = library.find(key);
    return it == library.end() ? nullptr : &it->second;
}

}  // namespace

uint64_t CSADirRead::getProjectSize() const {
    uint64_t total = 0;
    for (const auto& e : m_files) total += e.size;
    return total;
}

bool CSADirRead::findFileInList(const CString& path) const {
    return std::any_of(m_files.begin(), m_files.end(),
                       [&](const CSAFileEntry& e) { return e.path == path; });
}

bool CSADirRead::ClearDirs() {
    m_dirs.clear();
    return true;
}

bool CSADirRead::ClearFiles() {
    m_files.clear();
    m_projectSize = 0;
    return true;
}

bool CSADirRead::ClearLibrary() {
    m_library.clear();
    m_favourites.clear();
    m_libraryWithFilter.clear();
    return ClearFiles();
}

bool CSADirRead::addFile(CSAFileEntry entry) {
    m_projectSize += entry.size;
    m_files.push_back(std::move(entry));
    return true;
}

bool CSADirRead::addFileToLibrary(CSAFileEntry entry, CString folderKey) {
    m_library[folderKey].push_back(entry);
    return addFile(std::move(entry));
}

bool CSADirRead::removeFile(CString path) {
    auto it = FindByPath(m_files, path);
    if (it == m_files.end()) return false;
    m_projectSize -= std::min(m_projectSize, it->size);
    m_files.erase(it);
    return true;
}

bool CSADirRead::removeLibraryFile(CString path, CString folderKey) {
    FileList* folder = FindFolder(m_library, folderKey);
    if (!folder || !EraseFirstByPath(*folder, path)) return false;
    removeFile(path);
    EraseFirstByPath(m_favourites, path);
    EraseFirstByPath(m_libraryWithFilter, path);
    return true;
}

bool CSADirRead::removeLibrary(CString folderKey) {
    auto inFolder = [&](const CSAFileEntry& e) { return EqualsNoCase(e.folderKey, folderKey); };
    std::sort(m_files.begin(), m_files.end());
    std::erase_if(m_files, inFolder);
    std::erase_if(m_favourites, inFolder);
    m_library.erase(folderKey);
    return true;
}

bool CSADirRead::moveFileToNewLibrary(CString fromKey, CString toKey, CString path) {
    if (FileList* from = FindFolder(m_library, fromKey)) {
        auto it = FindByPath(*from, path);
        if (it != from->end()) {
            CSAFileEntry moved = std::move(*it);
            from->erase(it);
            moved.folderKey = toKey;
            // The source folder may be the target: take the reference only now.
            m_library[toKey].push_back(std::move(moved));
        }
    }
    for (FileList* list : {&m_favourites, &m_libraryWithFilter, &m_files}) {
        auto it = FindByPath(*list, path);
        if (it != list->end()) it->folderKey = toKey;
    }
    return true;
}

bool CSADirRead::toggleFavourite(CString folderKey, CString path) {
    bool result = false;
    if (FileList* folder = FindFolder(m_library, folderKey)) {
        auto it = FindByPath(*folder, path);
        if (it != folder->end()) {
            it->favourite = !it->favourite;
            result = it->favourite;
        }
    }
    for (FileList* list : {&m_files, &m_libraryWithFilter}) {
        auto it = FindByPath(*list, path);
        if (it != list->end()) it->favourite = !it->favourite;
    }
    UpdateFavourites();
    return result;
}

void CSADirRead::UpdateFavourites() {
    m_favourites.clear();
    for (const auto& e : m_files)
        if (e.favourite) m_favourites.push_back(e);
}

void CSADirRead::UpdateLibraryItem(CString oldPath, CString newPath, CString folderKey) {
    size_t slash = newPath.rfind('/');
    CString name = slash == CString::npos ? newPath : newPath.substr(slash + 1);
    bool encrypted = Tresora::Security::IsEncryptedFile(newPath, false);
    CString typeName = GetShellTypeName(newPath);
    auto update = [&](FileList& list) {
        auto it = FindByPath(list, oldPath);
        if (it == list.end()) return;
        it->path = newPath;
        it->name = name;
        it->encrypted = encrypted;
        it->typeName = typeName;
    };
    if (FileList* folder = FindFolder(m_library, folderKey)) update(*folder);
    update(m_files);
    update(m_favourites);
    update(m_libraryWithFilter);
}

void CSADirRead::ApplyFilter(CString filter, const FileList& entries) {
    // Take a copy first: entries may be LibraryWithFilter itself.
    FileList source = entries;
    m_libraryWithFilter.clear();
    CString lowered = ToLowerAscii(filter);
    for (auto& e : source)
        if (ToLowerAscii(e.name).find(lowered) != CString::npos)
            m_libraryWithFilter.push_back(std::move(e));
}
