#pragma once
// The library view without its window: the library model, the folder shown, the busy, modified
// and loaded states, the cancel flag and the files opened for editing, and every command the
// view runs on the listed files. The window (CTresoraView) draws rows from it and forwards
// what the user does; everything else it reaches through the seams below.
//
// It is the one class the rest of the program knows, and hands most of its work to three
// parts that share its state: the list presenter (rows, counts, sorting, search), the editing
// commands (adding, removing, shredding, favourites, dragging) and the library document
// (load, save, exit, resume). What stays here is the state, the busy scopes and the commands
// that run an operation on the selection or open a file.
//
// Every operation that pumps messages while it runs holds a BusyScope: the ribbon and tree
// pane are disabled, the inactivity timer is stopped, and the commands a user could start
// from the list (favourite click, removal, drag, another operation) are refused until it ends.
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "platform/CString.h"
#include "core/library/CSADirRead.h"
#include "core/library/FolderKeys.h"
#include "app/library/Desktop.h"
#include "app/library/HeaderBar.h"
#include "app/library/InactivityTimer.h"
#include "app/library/Launcher.h"
#include "app/library/LibraryClock.h"
#include "app/library/LibraryDocument.h"
#include "app/library/LibraryEditCommands.h"
#include "app/library/LibraryFrame.h"
#include "app/library/LibraryListPresenter.h"
#include "app/library/LibraryPersistence.h"
#include "app/library/ListHost.h"
#include "app/library/OpenFileList.h"
#include "app/library/OperationRunner.h"
#include "app/library/ProjectOperation.h"
#include "app/library/ShellServices.h"

namespace Tresora::UI {

// The fixed folders' keys under the names the view uses.
inline constexpr const char* kHomeFolderKey = HomeFolderKey;
inline constexpr const char* kFavouritesFolderKey = FavouritesFolderKey;
inline constexpr const char* kDocumentsFolderKey = DocumentsFolderKey;
inline constexpr const char* kCloudProvidersFolderKey = CloudProvidersFolderKey;
// The title of every message box of the view.
inline constexpr const char* kMessageTitle = "Tresora 2 Professional";

// Background pictures of the list.
enum ListPicture {
    PictureNone = 0,
    PictureEmptyFolder = 358,
    PictureFavourites = 395,
    PictureHome = 396,
    PictureSearch = 435,
    PictureCloudProviders = 466,
};

class LibraryController;

// Marks the library view busy for its lifetime; scopes nest. The outermost one sets Busy,
// disables the ribbon and tree pane and stops the inactivity timer, and its end undoes that.
class BusyScope {
public:
    explicit BusyScope(LibraryController& controller);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    LibraryController& m_controller;
};

class LibraryController {
public:
    struct Seams {
        LibraryFrame* frame = nullptr;
        ListHost* list = nullptr;
        HeaderBar* header = nullptr;
        OperationRunner* runner = nullptr;
        Desktop* desktop = nullptr;
        ShellServices* shell = nullptr;
        InactivityTimer* timer = nullptr;
        LibraryClock* clock = nullptr;
        Launcher* launcher = nullptr;
        LibraryPersistence* store = nullptr;
    };

    // libraryPath: the library file. The seams are attached before first use.
    explicit LibraryController(CString libraryPath);
    // Joins the shred-resume worker (the document's).
    ~LibraryController();
    LibraryController(const LibraryController&) = delete;
    LibraryController& operator=(const LibraryController&) = delete;

    void Attach(const Seams& seams);

    // State.
    CSADirRead& Model() { return m_model; }
    const CString& LibraryPath() const { return m_document.LibraryPath(); }
    const CString& CurrentFolderKey() const { return m_currentKey; }
    bool IsModified() const { return m_modified; }
    bool IsBusy() const { return m_busyDepth > 0; }
    bool LibraryLoaded() const { return m_document.LibraryLoaded(); }
    // A load ran and did not find a library file it could not read: what this session holds
    // may be saved (a first run has no library file yet and saves its first one at exit).
    bool LibraryWritable() const { return m_document.LibraryWritable(); }
    bool CancelRequested() const { return m_cancel.load(); }
    // The flag itself, for a run's threads to read.
    const std::atomic<bool>& CancelFlag() const { return m_cancel; }
    OpenFileList& OpenFiles() { return m_openFiles; }
    uint64_t LibrarySize() const { return m_librarySize; }
    // Set from the start-up worker's thread; read by the one-shot notice timer. The worker
    // holds the flag itself (NewVersionFlag), so it may outlive the view.
    void SetNewVersionAvailable(bool available) { m_newVersion->store(available); }
    bool NewVersionAvailable() const { return m_newVersion->load(); }
    const std::shared_ptr<std::atomic<bool>>& NewVersionFlag() const { return m_newVersion; }

    // Rows: the entries the list shows (the search result while searching, all entries for
    // Home, the favourites, else the current folder's entries).
    const CSADirRead::FileList& ShownList() { return m_list.ShownList(); }
    const CSADirRead::CSAFileEntry* ShownEntry(long row) { return m_list.ShownEntry(row); }
    CString GetItemPath(long row) { return m_list.GetItemPath(row); }
    CString GetItemKey(long row) { return m_list.GetItemKey(row); }
    CString GetSelectedFilePath() { return m_list.GetSelectedFilePath(); }
    // The items an operation works on: the selected rows, or every row, in list order.
    std::vector<LibraryItem> ItemSnapshot(bool selectedOnly) { return m_list.ItemSnapshot(selectedOnly); }
    static bool IsSpecialFolderKey(const CString& key);

    // Display.
    void RefreshList() { m_list.RefreshList(); }
    // Every count the window shows, from the model: each folder's label in the tree pane, the
    // header's, the list's rows and the status bar. What a command that changed entries of
    // several folders calls once at its end.
    void RefreshCounts() { m_list.RefreshCounts(); }
    void UpdateItemCount(const CString& key) { m_list.UpdateItemCount(key); }
    void UpdateListBackground() { m_list.UpdateListBackground(); }
    // The picture UpdateListBackground chooses for the folder shown.
    int BackgroundPicture(bool* gridLines = nullptr) { return m_list.BackgroundPicture(gridLines); }

    // Dispatcher and commands on the selection.
    void RunOperation(int kind, bool selectedOnly, const CString& destination, bool refreshCloud);
    void EncryptToFolder(const CString& folder);
    void DecryptToFolder(const CString& folder);
    void EmailSelectedFiles();
    void CreateSelfExtractor();
    void ChangeLibraryPassword();
    uint64_t GetSelectionSize();
    void CancelOperation();
    void OpenSelectedFile();
    bool IsSelectedFileEncrypted();
    void ShowOriginalFilename();
    void ShowFileProperties();

    // Library file.
    void ReloadLibrary() { m_document.ReloadLibrary(); }
    void ReadLibrary(const CString& path) { m_document.ReadLibrary(path); }
    // Waits for the check of the last load's files and drops the rows of the missing.
    void FinishLoad() { m_document.FinishLoad(); }
    bool SaveLibrary(const CString& path) { return m_document.SaveLibrary(path); }
    void SaveLibraryFile() { SaveLibrary(LibraryPath()); }
    void ClearLibrary() { m_document.ClearLibrary(); }
    // What closing the main window does for the library: save it, then the automatic backup;
    // nothing when the load found a library file it could not read.
    void SaveOnExit() { m_document.SaveOnExit(); }

    // Adding and removing.
    void AddFiles() { m_edit.AddFiles(); }
    void AddFolder() { m_edit.AddFolder(); }
    bool AddFile(const CString& path, bool refreshCounts) { return m_edit.AddFile(path, refreshCounts); }
    bool AddFileToFolder(const CString& path, const CString& key, bool refreshCounts) {
        return m_edit.AddFileToFolder(path, key, refreshCounts);
    }
    bool AddEntryToLibrary(CSADirRead::CSAFileEntry entry, const CString& key) {
        return m_edit.AddEntryToLibrary(std::move(entry), key);
    }
    void AddFolderPath(const CString& path) { m_edit.AddFolderPath(path); }
    void RemoveSelectedFiles() { m_edit.RemoveSelectedFiles(); }
    void RemoveLibraryFile(const CString& path, const CString& key) { m_edit.RemoveLibraryFile(path, key); }

    // Shredding.
    void ShredSelectedFiles() { m_edit.ShredSelectedFiles(); }

    // Navigation, list events, drag and drop.
    void SelectFolder(const CString& key) { m_list.SelectFolder(key); }
    void ShowCurrentFolder() { m_list.ShowCurrentFolder(); }
    void UpdateFolderCounts(const CString& key, bool updateHeader) {
        m_list.UpdateFolderCounts(key, updateHeader);
    }
    void RefreshFolderCount(const CString& key) { m_list.RefreshFolderCount(key); }
    void UpdateAllFolderCounts() { m_list.UpdateAllFolderCounts(); }
    void SortList(bool ascending, int column) { m_list.SortList(ascending, column); }
    void AddDroppedFiles(std::vector<CString> paths) { m_edit.AddDroppedFiles(std::move(paths)); }
    void UpdateLibraryItem(const CString& oldPath, const CString& newPath, const CString& key) {
        m_edit.UpdateLibraryItem(oldPath, newPath, key);
    }
    // A click on the favourite mark (column 0) of row.
    void ToggleFavourite(long row) { m_edit.ToggleFavourite(row); }
    // A double click.
    void OnListDblClk();
    // The search text changed, or the search button was pressed.
    void OnSearchChanged() { m_list.OnSearchChanged(); }
    void OnSearchButton() { m_list.OnSearchButton(); }
    // The one-shot notice timer.
    void OnNoticeTimer();

    // Starts a row drag: false (nothing collected) when none may start here.
    bool BeginDrag() { return m_edit.BeginDrag(); }
    const std::vector<std::pair<CString, CString>>& DraggedFiles() const { return m_edit.DraggedFiles(); }
    // The drag ended over a tree node (targetKey) or over no node (targetKey empty).
    void DropOnFolder(const CString& targetKey, bool targetIsCloud, bool overNode) {
        m_edit.DropOnFolder(targetKey, targetIsCloud, overNode);
    }
    void MoveDraggedFiles(const CString& target) { m_edit.MoveDraggedFiles(target); }

    static CString FormatFileSize(uint64_t size);

private:
    friend class BusyScope;
    friend class LibraryListPresenter;
    friend class LibraryEditCommands;
    friend class LibraryDocument;
    void EnterBusy();
    void LeaveBusy();
    void BusyDisplayOn(const CString& label);
    void BusyDisplayOff();
    void Message(const CString& text);
    void RunSelfExtractingKind(int kind);

    const CSADirRead::FileList& FolderEntries(const CString& key) { return m_list.FolderEntries(key); }

    CSADirRead m_model;
    CString m_currentKey = kDocumentsFolderKey;
    bool m_modified = false;
    int m_busyDepth = 0;
    std::atomic<bool> m_cancel{false};
    std::shared_ptr<std::atomic<bool>> m_newVersion = std::make_shared<std::atomic<bool>>(false);
    uint64_t m_librarySize = 0;
    OpenFileList m_openFiles;
    Seams m_s;
    LibraryListPresenter m_list;
    LibraryEditCommands m_edit;
    // Declared last, so destroyed first: its worker is joined before anything else goes.
    LibraryDocument m_document;
};

}  // namespace Tresora::UI
