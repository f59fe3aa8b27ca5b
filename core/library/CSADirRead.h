#pragma once
// The library of the user's files in memory (every entry flat, by library folder, the
// favourites and the current search), and the folder scanner that expands a folder on disk
// into the files below it.
//
// Paths compare exactly everywhere (Linux names are case-sensitive); folder keys keep their
// case-sensitive map order, and removing a whole folder matches keys ignoring case. Looking up
// a folder key that is not in the library never creates it.
#include <cstdint>
#include <map>
#include <utility>
#include <string_view>
#include <vector>

#include "platform/CString.h"

struct stat;

class CSADirRead {
public:
    // Attribute bits of a found item, as the suite has always stored them.
    enum Attribute : uint32_t {
        AttrReadOnly = 0x01,   // the owner's write bit is clear
        AttrHidden = 0x02,     // the name starts with '.'
        AttrSystem = 0x04,     // neither a regular file nor a folder
        AttrDirectory = 0x10,  // a folder
    };

    // One library entry; a value type.
    class CSAFileEntry {
    public:
        CSAFileEntry() = default;

        bool operator==(const CSAFileEntry& other) const { return path == other.path; }
        bool operator==(const CString& otherPath) const { return path == otherPath; }
        // Orders entries by path descending: true when this path compares greater.
        bool operator<(const CSAFileEntry& other) const { return path > other.path; }

        CString path;
        CString name;
        bool isDirectory = false;
        uint32_t attributes = 0;
        uint64_t size = 0;
        uint32_t reserved = 0;
        CString folderKey;
        bool favourite = false;
        bool encrypted = false;
        CString typeName;
    };

    // One folder of the scan list.
    class CSADirEntry {
    public:
        CSADirEntry() = default;
        explicit CSADirEntry(CString p) : path(std::move(p)) {}
        bool operator==(const CString& otherPath) const { return path == otherPath; }

        CString path;
    };

    // One result of a basic-mode scan.
    class CBasicFileEntry {
    public:
        CString path;
        CString name;
    };

    // Something a scan found but did not list, or a folder it could not read.
    class CSkippedEntry {
    public:
        enum Reason { SymbolicLink, SpecialFile, Unreadable };
        CString path;
        Reason reason = Unreadable;
        int error = 0;  // errno for Unreadable
    };

    using FileList = std::vector<CSAFileEntry>;
    using LibraryMap = std::map<CString, FileList>;

    CSADirRead() = default;
    virtual ~CSADirRead() = default;

    std::vector<CSADirEntry>& Dirs() { return m_dirs; }
    FileList& Files() { return m_files; }
    LibraryMap& Library() { return m_library; }
    FileList& Favourites() { return m_favourites; }
    FileList& LibraryWithFilter() { return m_libraryWithFilter; }
    std::vector<CBasicFileEntry>& BasicFiles() { return m_basicFiles; }
    // What the scans since the last ClearSkipped passed over: links, devices, FIFOs, sockets
    // and folders that could not be read, in the order met.
    std::vector<CSkippedEntry>& Skipped() { return m_skipped; }
    const CString& RootPath() const { return m_rootPath; }

    // The sum of the sizes of Files.
    uint64_t getProjectSize() const;
    void updateSize(uint64_t size) { m_projectSize = size; }
    uint64_t runningSize() const { return m_projectSize; }
    bool findFileInList(const CString& path) const;

    bool ClearDirs();
    bool ClearFiles();
    // Empties the library and every list derived from it.
    bool ClearLibrary();
    void ClearSkipped() { m_skipped.clear(); }

    bool addFile(CSAFileEntry entry);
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

    // Folder scanner.
    void BasicSearch() { m_basicSearch = true; }
    bool GetDirs(const char* root, bool recurse);
    void AddDir(CString path);
    bool GetFiles(const char* mask, bool includeFiles, bool includeDirectories);
    bool GetFiles(const char* mask, CString directory, bool includeFiles, bool includeDirectories);
    void buildWorkDirectorys(const CString& root);

    // The entry the scanner would list for the regular file at path (not through a symbolic
    // link): name empty, no folder key. False when path is not such a file.
    static bool FileEntryOf(const CString& path, CSAFileEntry& entry);

    // A path without its trailing '/' characters; a lone "/" stays.
    static CString TrimTrailingSeparators(const CString& path);
    // Wildcard test of a file name: '*' any run, '?' one character, letters compare ignoring
    // ASCII case; "*" and "*.*" match every name and "name.*" matches "name" as well.
    static bool MatchesMask(const CString& name, const CString& mask);
    // Attribute bits of an item from its lstat data and its file name.
    static uint32_t AttributesOf(std::string_view name, const struct stat& st);

private:
    bool CollectDirs(const CString& directory, bool recurse);
    bool ReadDirectory(const CString& directory, const CString& mask, bool includeFiles,
                       bool includeDirectories);

    CString m_rootPath;
    std::vector<CSADirEntry> m_dirs;
    FileList m_files;
    LibraryMap m_library;
    FileList m_favourites;
    FileList m_libraryWithFilter;
    bool m_basicSearch = false;
    std::vector<CBasicFileEntry> m_basicFiles;
    std::vector<CSkippedEntry> m_skipped;
    uint64_t m_projectSize = 0;
};
