#pragma once
// The library list's presenter: which entries the list shows (the search result while
// searching, every entry for Home, the favourites, else the folder's own), the counts of the
// tree pane, the header, the list and the status bar, the list's background picture, sorting
// and the search box. It works on the state of the LibraryController that owns it.
#include <vector>

#include "app/library/ProjectOperation.h"
#include "core/library/CSADirRead.h"
#include "platform/CString.h"

namespace Tresora::UI {

class LibraryController;

class LibraryListPresenter {
public:
    explicit LibraryListPresenter(LibraryController& view) : m_view(view) {}

    const CSADirRead::FileList& FolderEntries(const CString& key);
    const CSADirRead::FileList& ShownList();
    const CSADirRead::CSAFileEntry* ShownEntry(long row);
    CString GetItemPath(long row);
    CString GetItemKey(long row);
    CString GetSelectedFilePath();
    std::vector<LibraryItem> ItemSnapshot(bool selectedOnly);

    void RefreshList();
    void RefreshCounts();
    void UpdateItemCount(const CString& key);
    void UpdateListBackground();
    int BackgroundPicture(bool* gridLines);

    void SelectFolder(const CString& key);
    void ShowCurrentFolder();
    void UpdateFolderCounts(const CString& key, bool updateHeader);
    void RefreshFolderCount(const CString& key);
    void UpdateAllFolderCounts();
    void SortList(bool ascending, int column);
    void OnSearchChanged();
    void OnSearchButton();

private:
    LibraryController& m_view;
};

}  // namespace Tresora::UI
