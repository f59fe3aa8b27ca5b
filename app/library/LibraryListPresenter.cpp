/*
 * Serves the list row by row: a row number is simply a position in whatever list ShownList returns
 * at that moment, so lookups, snapshots, sorting and the background all go through it. The list
 * itself is only told how many rows there are, through UpdateItemCount. The current folder key,
 * the model and the window parts all live in the controller, and this class keeps no state of its
 * own. Whatever changes the shown list must therefore set the row count afterwards, and row
 * numbers taken before the change may name other entries.
 */
#include "app/library/LibraryListPresenter.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/library/LibraryController.h"
#include "app/library/LibraryViewDetail.h"

namespace Tresora::UI {

using LibraryViewDetail::FileNameOf;
using LibraryViewDetail::FolderOf;
using LibraryViewDetail::IsKey;

namespace {

// a before b, ignoring ASCII case; without allocating, as sorting calls it a million times.
bool LessNoCase(std::string_view a, std::string_view b) {
    // Built once, on the first call. Only A to Z are folded ('B', 66, becomes 98); bytes above 127
    // stay as they are, so other letters compare by their UTF-8 bytes.
    static const auto fold = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) t[size_t(c)] = (c >= 'A' && c <= 'Z') ? c + 32 : c;
        return t;
    }();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = fold[(unsigned char)a[i]], y = fold[(unsigned char)b[i]];
        if (x != y) return x < y;
    }
    // With the common part equal the shorter text comes first: "Home" before "home2". Equal texts
    // give false, as std::sort requires.
    return a.size() < b.size();
}

}  // namespace

// Home and Favourites have lists of their own in the model; any other key indexes the library,
// which adds an empty list when the key is new. The result refers to the model's own list, not to
// a copy.
const CSADirRead::FileList& LibraryListPresenter::FolderEntries(const CString& key) {
    if (IsKey(key, kFavouritesFolderKey)) return m_view.m_model.Favourites();
    if (IsKey(key, kHomeFolderKey)) return m_view.m_model.Files();
    return m_view.m_model.Library()[key];
}

// An active filter wins over the folder. Without a header there is no filter, and the current
// folder's list is shown.
const CSADirRead::FileList& LibraryListPresenter::ShownList() {
    if (m_view.m_s.header && m_view.m_s.header->FilterActive()) return m_view.m_model.LibraryWithFilter();
    return FolderEntries(m_view.m_currentKey);
}

// Null for a row outside the shown list, which callers turn into an empty text or a skipped item.
// The pointer leads into the list itself, so it must not be kept across a sort or a change of
// entries.
const CSADirRead::CSAFileEntry* LibraryListPresenter::ShownEntry(long row) {
    const auto& shown = ShownList();
    if (row < 0 || size_t(row) >= shown.size()) return nullptr;
    return &shown[size_t(row)];
}

CString LibraryListPresenter::GetItemPath(long row) {
    const auto* e = ShownEntry(row);
    return e ? e->path : CString();
}

CString LibraryListPresenter::GetItemKey(long row) {
    const auto* e = ShownEntry(row);
    return e ? e->folderKey : CString();
}

CString LibraryListPresenter::GetSelectedFilePath() {
    auto rows = m_view.m_s.list->SelectedRows();
    return rows.empty() ? CString() : GetItemPath(rows.front());
}

// Items come in row order as the list reports it. A selected row with no entry behind it is
// skipped, so the result can be shorter than the selection.
std::vector<LibraryItem> LibraryListPresenter::ItemSnapshot(bool selectedOnly) {
    std::vector<long> rows;
    if (selectedOnly) {
        rows = m_view.m_s.list->SelectedRows();
    } else {
        rows.resize(ShownList().size());
        for (size_t i = 0; i < rows.size(); ++i) rows[i] = long(i);
    }
    std::vector<LibraryItem> items;
    items.reserve(rows.size());
    for (long row : rows) {
        const auto* e = ShownEntry(row);
        if (!e) continue;
        items.push_back({e->path, FileNameOf(e->path), FolderOf(e->path), e->name, e->folderKey});
    }
    return items;
}

// While the filter is active key plays no part: the count is that of the search result.
void LibraryListPresenter::UpdateItemCount(const CString& key) {
    const bool filter = m_view.m_s.header->FilterActive();
    m_view.m_s.list->SetRowCount(filter ? m_view.m_model.LibraryWithFilter().size() : FolderEntries(key).size());
}

void LibraryListPresenter::RefreshCounts() {
    UpdateAllFolderCounts();
    UpdateItemCount(m_view.m_currentKey);
    RefreshList();
}

void LibraryListPresenter::RefreshList() {
    m_view.m_s.frame->SetStatusPane(0, "Files (" + std::to_string(m_view.m_model.Files().size()) + ")");
    m_view.m_librarySize = m_view.m_model.getProjectSize();
    m_view.m_s.frame->SetStatusPane(1, "Size (" + m_view.FormatFileSize(m_view.m_librarySize) + ")");
    m_view.m_s.frame->SetStatusLabel("");
    UpdateListBackground();
}

// The folder's kind picks a picture first, and it is given only when no rows are shown. The cloud
// providers folder counts as empty even with rows, so it keeps its picture and has no grid lines.
// An empty cloud folder gets neither picture nor grid. gridLines may be null.
int LibraryListPresenter::BackgroundPicture(bool* gridLines) {
    int picture = PictureEmptyFolder;
    bool alwaysShown = false;
    if (m_view.m_s.header->FilterActive()) {
        picture = PictureSearch;
    } else if (IsKey(m_view.m_currentKey, kFavouritesFolderKey)) {
        picture = PictureFavourites;
    } else if (IsKey(m_view.m_currentKey, kHomeFolderKey)) {
        picture = PictureHome;
    } else if (IsKey(m_view.m_currentKey, kCloudProvidersFolderKey)) {
        picture = PictureCloudProviders;
        alwaysShown = true;
    } else if (m_view.m_s.frame->IsCloudFolder(m_view.m_currentKey)) {
        picture = PictureNone;
    }
    const bool empty = alwaysShown || ShownList().empty();
    if (gridLines) *gridLines = !empty;
    return empty ? picture : PictureNone;
}

void LibraryListPresenter::UpdateListBackground() {
    bool grid = true;
    int picture = BackgroundPicture(&grid);
    m_view.m_s.list->SetBackground(picture, grid);
}

void LibraryListPresenter::SelectFolder(const CString& key) {
    m_view.m_currentKey = key;
    ShowCurrentFolder();
}

void LibraryListPresenter::ShowCurrentFolder() {
    m_view.m_s.list->SetRowCount(0);
    m_view.m_s.list->SelectOnly(-1);
    // The search runs again over the new folder's entries before UpdateItemCount takes its number
    // from the filtered list.
    if (m_view.m_s.header->FilterActive()) m_view.m_s.header->ReapplySearch(FolderEntries(m_view.m_currentKey));
    UpdateFolderCounts(m_view.m_currentKey, true);
    UpdateItemCount(m_view.m_currentKey);
    UpdateListBackground();
}

void LibraryListPresenter::UpdateFolderCounts(const CString& key, bool updateHeader) {
    CString title;
    int count = 0;
    if (IsKey(key, kHomeFolderKey)) {
        title = "Home";
        count = int(m_view.m_model.Files().size());
    } else if (IsKey(key, kFavouritesFolderKey)) {
        title = "Favourites";
        count = int(m_view.m_model.Favourites().size());
    } else {
        count = int(m_view.m_model.Library()[key].size());
        title = m_view.m_s.frame->SetFolderCount(key, count);
    }
    // Both totals are renewed whichever key was given, as entries of an ordinary folder can count
    // in them too.
    m_view.m_s.frame->SetFolderCount(kFavouritesFolderKey, int(m_view.m_model.Favourites().size()));
    m_view.m_s.frame->SetFolderCount(kHomeFolderKey, int(m_view.m_model.Files().size()));
    if (updateHeader) m_view.m_s.header->SetFolder(count, title);
}

void LibraryListPresenter::RefreshFolderCount(const CString& key) {
    if (!m_view.IsSpecialFolderKey(key)) m_view.m_model.Library()[key];
    UpdateFolderCounts(key, true);
}

void LibraryListPresenter::UpdateAllFolderCounts() {
    // The keys are copied first because UpdateFolderCounts indexes the same library; the walk over
    // it is finished by then. The current folder comes last, alone in updating the header.
    std::vector<CString> keys;
    for (const auto& [key, entries] : m_view.m_model.Library()) keys.push_back(key);
    for (const CString& key : keys) UpdateFolderCounts(key, false);
    UpdateFolderCounts(m_view.m_currentKey, true);
}

// Columns are 0 favourite, 1 path, 2 encrypted, 3 type name, 4 name. The shown list is reordered
// in the model itself, so the order outlasts this call. Entries that compare equal end up in no
// particular order.
void LibraryListPresenter::SortList(bool ascending, int column) {
    if (m_view.IsBusy() || column < 0 || column > 4) return;
    auto& shown = const_cast<CSADirRead::FileList&>(ShownList());
    // Sort positions by their keys, then move the entries once into that order.
    std::vector<size_t> order(shown.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (column == 0 || column == 2) {
        auto flag = [&](size_t i) { return column == 0 ? shown[i].favourite : shown[i].encrypted; };
        // Flagged entries first when ascending.
        auto less = [&](size_t a, size_t b) { return flag(a) > flag(b); };
        // Descending swaps the operands instead of negating less: a negated less would be true for
        // equal entries, which std::sort does not allow.
        if (ascending)
            std::sort(order.begin(), order.end(), less);
        else
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(b, a); });
    } else {
        auto key = [&](size_t i) -> const SharedText& {
            const auto& e = shown[i];
            return column == 1 ? e.path : column == 3 ? e.typeName : e.name;
        };
        auto less = [&](size_t a, size_t b) {
            const SharedText& ka = key(a);
            const SharedText& kb = key(b);
            // Shared texts (a type name most of all) are equal without a look at them.
            return !ka.SharesWith(kb) && LessNoCase(ka.view(), kb.view());
        };
        if (ascending)
            std::sort(order.begin(), order.end(), less);
        else
            std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(b, a); });
    }
    CSADirRead::FileList sorted;
    sorted.reserve(shown.size());
    // order holds each position once, so no entry is moved from twice: with order {2, 0, 1} the
    // third entry goes first, then the first and the second.
    for (size_t i : order) sorted.push_back(std::move(shown[i]));
    shown = std::move(sorted);
    UpdateItemCount(m_view.m_currentKey);
    m_view.m_s.list->RefreshRows();
}

void LibraryListPresenter::OnSearchChanged() {
    if (!m_view.LibraryLoaded() || m_view.IsBusy()) return;
    m_view.m_s.header->ApplySearch(FolderEntries(m_view.m_currentKey));
    UpdateItemCount(m_view.m_currentKey);
    // The selected row numbers belonged to the list shown before the search.
    m_view.m_s.list->SelectOnly(-1);
    m_view.m_s.list->RefreshRows();
    UpdateListBackground();
}

void LibraryListPresenter::OnSearchButton() {
    if (!m_view.m_s.header->FilterActive() || m_view.IsBusy()) return;
    // Must come before UpdateItemCount, which asks FilterActive again to choose the list it
    // counts.
    m_view.m_s.header->ClearSearch(FolderEntries(m_view.m_currentKey));
    UpdateItemCount(m_view.m_currentKey);
    m_view.m_s.list->SelectOnly(-1);
    m_view.m_s.list->RefreshRows();
    UpdateListBackground();
}

}  // namespace Tresora::UI
