#pragma once
// The library's editing commands: adding files and folders (picked, dropped or scanned),
// removing and shredding the selected entries, favourites, renamed files, and moving entries
// between folders by dragging. Each refuses while the view is busy, holds a BusyScope while it
// pumps messages, and leaves the counts and the list current. It works on the state of the
// LibraryController that owns it.
#include <utility>
#include <vector>

#include "app/library/ShellServices.h"
#include "core/library/CSADirRead.h"
#include "platform/CString.h"

namespace Tresora::UI {

class LibraryController;

class LibraryEditCommands {
public:
    explicit LibraryEditCommands(LibraryController& view) : m_view(view) {}

    void AddFiles();
    void AddFolder();
    bool AddFile(const CString& path, bool refreshCounts);
    bool AddFileToFolder(const CString& path, const CString& key, bool refreshCounts);
    bool AddEntryToLibrary(CSADirRead::CSAFileEntry entry, const CString& key);
    void AddFolderPath(const CString& path);
    void AddDroppedFiles(std::vector<CString> paths);
    void RemoveSelectedFiles();
    void RemoveLibraryFile(const CString& path, const CString& key);
    void ShredSelectedFiles();
    void UpdateLibraryItem(const CString& oldPath, const CString& newPath, const CString& key);
    void ToggleFavourite(long row);

    bool BeginDrag();
    const std::vector<std::pair<CString, CString>>& DraggedFiles() const { return m_dragged; }
    void DropOnFolder(const CString& targetKey, bool targetIsCloud, bool overNode);
    void MoveDraggedFiles(const CString& target);

private:
    // key by value: the target stays fixed while the current folder changes under a pump.
    bool AddFileUnder(const CString& path, CString key, bool refreshCounts);
    void AddFolderContents(const CString& root, CString key);

    // A shred run's outcome for each distinct path, and for each row the path it names.
    struct ShredRun {
        std::vector<CString> paths;
        std::vector<size_t> pathOf;
        std::vector<char> gone, reached;
        bool cancelled = false;
    };
    // Asks whether count files are to be destroyed, showing the help as often as asked.
    bool ConfirmShred(size_t count);
    ShredRun RunShred(const CSADirRead::PathKeyList& pairs);
    void ReportShred(int shredded, int failed, const CString& extra,
                     const std::vector<ReportRow>& report);

    LibraryController& m_view;
    std::vector<std::pair<CString, CString>> m_dragged;  // (path, folder key)
};

}  // namespace Tresora::UI
