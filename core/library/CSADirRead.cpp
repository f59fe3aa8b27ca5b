// The library model: the flat list, the folders, the favourites and the search result.
#include "core/library/CSADirRead.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/engine/EncryptedFileUtils.h"
#include "core/library/ShellTypeName.h"
#include "platform/PathParts.h"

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

SharedText CSADirRead::SharedTypeName(std::string_view name) {
    auto it = m_typeNames.find(name);
    if (it == m_typeNames.end()) {
        SharedText text(name);
        it = m_typeNames.emplace(text.view(), text).first;
    }
    return it->second;
}

bool CSADirRead::addFile(CSAFileEntry entry) {
    if (!entry.typeName.empty()) {
        auto it = m_typeNames.find(entry.typeName.view());
        if (it == m_typeNames.end() || !it->second.SharesWith(entry.typeName))
            entry.typeName = SharedTypeName(entry.typeName);
    }
    m_projectSize += entry.size;
    m_files.push_back(std::move(entry));
    return true;
}

bool CSADirRead::addFileToLibrary(CSAFileEntry entry, CString folderKey) {
    if (!entry.typeName.empty()) entry.typeName = SharedTypeName(entry.typeName);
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

void CSADirRead::removeLibraries(const std::vector<CString>& folderKeys) {
    std::unordered_set<CString> upper;
    for (const CString& key : folderKeys) upper.insert(Tresora::Platform::ToUpperAscii(key));
    auto inFolders = [&](const CSAFileEntry& e) {
        return upper.count(Tresora::Platform::ToUpperAscii(e.folderKey)) != 0;
    };
    std::sort(m_files.begin(), m_files.end());
    std::erase_if(m_files, inFolders);
    std::erase_if(m_favourites, inFolders);
    for (const CString& key : folderKeys) m_library.erase(key);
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

namespace {

// Paths with how many of their first matches a batch still has to take.
using PathCounts = std::unordered_map<std::string_view, size_t>;

// Paths each with a count, kept as a vector so that every list of a batch can take a cheap copy
// of the counts.
struct PathTally {
    std::unordered_map<std::string_view, size_t> index;
    std::vector<size_t> counts;

    void Add(std::string_view path, size_t n = 1) {
        auto [it, fresh] = index.try_emplace(path, counts.size());
        if (fresh) counts.push_back(0);
        counts[it->second] += n;
    }
    // Calls take(entry) for the first counts[path] entries of list with each path; take
    // returns whether the entry goes. Keeps the order of what stays.
    template <typename Take>
    void Walk(FileList& list, Take take) const {
        if (counts.empty() || list.empty()) return;
        std::vector<size_t> left = counts;
        std::erase_if(list, [&](CSADirRead::CSAFileEntry& e) {
            auto it = index.find(e.path);
            if (it == index.end() || left[it->second] == 0) return false;
            --left[it->second];
            return take(e);
        });
    }
};

}  // namespace

size_t CSADirRead::removeLibraryFiles(const PathKeyList& pathsAndKeys) {
    // Per folder the paths asked for. An entry leaves its folder for each request that finds
    // one there; each departure takes the path's first remaining match from the other lists.
    std::map<std::string_view, PathCounts> byKey;
    for (const auto& [path, key] : pathsAndKeys) ++byKey[key][path];
    PathTally removed;
    removed.index.reserve(pathsAndKeys.size());
    size_t count = 0;
    for (auto& [key, wanted] : byKey) {
        FileList* folder = FindFolder(m_library, CString(key));
        if (!folder) continue;
        std::erase_if(*folder, [&](const CSAFileEntry& e) {
            auto it = wanted.find(e.path);
            if (it == wanted.end() || it->second == 0) return false;
            --it->second;
            removed.Add(it->first);
            ++count;
            return true;
        });
    }
    uint64_t size = 0;
    removed.Walk(m_files, [&](const CSAFileEntry& e) {
        size += e.size;
        return true;
    });
    m_projectSize -= std::min(m_projectSize, size);
    auto erase = [](const CSAFileEntry&) { return true; };
    removed.Walk(m_favourites, erase);
    removed.Walk(m_libraryWithFilter, erase);
    return count;
}

void CSADirRead::moveFilesToNewLibrary(const PathKeyList& fromKeysAndPaths, const CString& toKey) {
    // Per source folder the paths asked for; the entries found leave it in one pass and join
    // the target in the order of the requests.
    std::map<std::string_view, PathCounts> byKey;
    for (const auto& [key, path] : fromKeysAndPaths) ++byKey[key][path];
    std::map<std::string_view, std::unordered_map<std::string_view, std::vector<CSAFileEntry>>>
        taken;
    for (auto& [key, wanted] : byKey) {
        FileList* folder = FindFolder(m_library, CString(key));
        if (!folder) continue;
        auto& out = taken[key];
        FileList kept;
        kept.reserve(folder->size());
        for (auto& e : *folder) {
            auto it = wanted.find(e.path);
            if (it != wanted.end() && it->second > 0) {
                --it->second;
                out[it->first].push_back(std::move(e));
            } else {
                kept.push_back(std::move(e));
            }
        }
        *folder = std::move(kept);
    }
    // Keys and paths in the maps view the caller's strings, which outlive this call.
    std::vector<CSAFileEntry> arriving;
    for (const auto& [key, path] : fromKeysAndPaths) {
        auto k = taken.find(key);
        if (k == taken.end()) continue;
        auto p = k->second.find(path);
        if (p == k->second.end() || p->second.empty()) continue;
        arriving.push_back(std::move(p->second.front()));
        p->second.erase(p->second.begin());
    }
    FileList& target = m_library[toKey];
    const SharedText key(toKey);  // one text for every entry that moves
    for (auto& e : arriving) {
        e.folderKey = key;
        target.push_back(std::move(e));
    }
    // Each path retargets its first match in the other lists, however often it was asked for.
    PathTally all;
    for (const auto& [key, path] : fromKeysAndPaths)
        if (!all.index.count(path)) all.Add(path);
    for (FileList* list : {&m_favourites, &m_libraryWithFilter, &m_files}) {
        all.Walk(*list, [&](CSAFileEntry& e) {
            e.folderKey = key;
            return false;
        });
    }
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
    CString name = Tresora::Platform::FileNameOf(newPath);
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
