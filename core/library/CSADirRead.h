#pragma once
// The library of the user's files in memory: every entry flat, by library folder, the
// favourites and the current search. FolderScanner (core/library/FolderScanner.h) finds the
// entries on disk.
//
// Paths compare exactly everywhere (Linux names are case-sensitive); folder keys keep their
// case-sensitive map order, and removing a whole folder matches keys ignoring case. Looking up
// a folder key that is not in the library never creates it.
#include <cstdint>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/library/SharedText.h"
#include "platform/CString.h"

class CSADirRead {
public:
    // Attribute bits of a found item, as the suite has always stored them.
    enum Attribute : uint32_t {
        AttrReadOnly = 0x01,   // the owner's write bit is clear
        AttrHidden = 0x02,     // the name starts with '.'
        AttrSystem = 0x04,     // neither a regular file nor a folder
        AttrDirectory = 0x10,  // a folder
    };

    // One library entry; a value type. Its texts are shared by its copies (the same entry in
    // Files() and in its folder, the favourites and a search result): a copy costs no
    // characters, and a load files one folder key and one type name for all its entries.
    class CSAFileEntry {
    public:
        CSAFileEntry() = default;

        bool operator==(const CSAFileEntry& other) const { return path == other.path; }
        bool operator==(const CString& otherPath) const { return path == otherPath; }
        // Orders entries by path descending: true when this path compares greater.
        bool operator<(const CSAFileEntry& other) const { return path > other.path; }

        SharedText path;
        SharedText name;
        SharedText folderKey;
        SharedText typeName;
        uint64_t size = 0;
        uint32_t attributes = 0;
        bool isDirectory = false;
        bool favourite = false;
        bool encrypted = false;
    };

    using FileList = std::vector<CSAFileEntry>;
    using LibraryMap = std::map<CString, FileList>;

    CSADirRead() = default;
    virtual ~CSADirRead() = default;

    // Every entry of the library once, whatever its folder.
    FileList& Files() { return m_files; }
    const FileList& Files() const { return m_files; }
    LibraryMap& Library() { return m_library; }
    FileList& Favourites() { return m_favourites; }
    FileList& LibraryWithFilter() { return m_libraryWithFilter; }

    // The sum of the sizes of Files.
    uint64_t getProjectSize() const;
    void updateSize(uint64_t size) { m_projectSize = size; }
    uint64_t runningSize() const { return m_projectSize; }
    bool findFileInList(const CString& path) const;

    bool ClearFiles();
    // Empties the library and every list derived from it.
    bool ClearLibrary();

    // Adds the entry to Files(); its type name becomes the one text of that name the library
    // holds.
    bool addFile(CSAFileEntry entry);
    // The library's one text of a type name.
    SharedText SharedTypeName(std::string_view name);
    bool addFileToLibrary(CSAFileEntry entry, CString folderKey);

    bool removeFile(CString path);
    bool removeLibraryFile(CString path, CString folderKey);
    bool removeLibrary(CString folderKey);
    // The same as removeLibrary for each key, with each list walked once.
    void removeLibraries(const std::vector<CString>& folderKeys);

    bool moveFileToNewLibrary(CString fromKey, CString toKey, CString path);

    // Many entries at once, each list walked once: the same result as removeLibraryFile for
    // each (path, folder key) pair in turn, and as moveFileToNewLibrary for each (from key,
    // path) pair. removeLibraryFiles returns how many entries left their folders.
    using PathKeyList = std::vector<std::pair<CString, CString>>;
    size_t removeLibraryFiles(const PathKeyList& pathsAndKeys);
    void moveFilesToNewLibrary(const PathKeyList& fromKeysAndPaths, const CString& toKey);
    bool toggleFavourite(CString folderKey, CString path);
    void UpdateFavourites();
    void UpdateLibraryItem(CString oldPath, CString newPath, CString folderKey);
    void ApplyFilter(CString filter, const FileList& entries);

private:
    FileList m_files;
    LibraryMap m_library;
    FileList m_favourites;
    FileList m_libraryWithFilter;
    uint64_t m_projectSize = 0;
    std::unordered_map<std::string_view, SharedText> m_typeNames;  // keys view the values
};
