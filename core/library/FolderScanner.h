#pragma once
// The folder scanner: expands a folder on disk into the folders below it (Dirs), then the
// files or folders of each that match a mask (Files, or BasicFiles in basic mode), and names
// every result relative to the folder that was chosen. The entries it lists are the library's
// own (CSADirRead::CSAFileEntry), ready to be added to it.
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/library/CSADirRead.h"
#include "platform/CString.h"

struct stat;

class FolderScanner {
public:
    using CSAFileEntry = CSADirRead::CSAFileEntry;
    using FileList = CSADirRead::FileList;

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

    std::vector<CSADirEntry>& Dirs() { return m_dirs; }
    FileList& Files() { return m_files; }
    std::vector<CBasicFileEntry>& BasicFiles() { return m_basicFiles; }
    // What the scans since the last ClearSkipped passed over: links, devices, FIFOs, sockets
    // and folders that could not be read, in the order met.
    std::vector<CSkippedEntry>& Skipped() { return m_skipped; }
    const CString& RootPath() const { return m_rootPath; }
    // The sum of the sizes of Files, counted as they are listed and summed again.
    uint64_t runningSize() const { return m_projectSize; }
    uint64_t getProjectSize() const;

    bool ClearDirs();
    bool ClearFiles();
    void ClearSkipped() { m_skipped.clear(); }

    // Basic mode: only paths are listed (BasicFiles), no type name is looked up.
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
    // Attribute bits (CSADirRead::Attribute) of an item from its lstat data and its file name.
    static uint32_t AttributesOf(std::string_view name, const struct stat& st);

private:
    bool CollectDirs(const CString& directory, bool recurse);
    bool ReadDirectory(const CString& directory, const CString& mask, bool includeFiles,
                       bool includeDirectories);

    CString m_rootPath;
    std::vector<CSADirEntry> m_dirs;
    FileList m_files;
    bool m_basicSearch = false;
    std::vector<CBasicFileEntry> m_basicFiles;
    std::vector<CSkippedEntry> m_skipped;
    uint64_t m_projectSize = 0;
};
