/*
 * Turns the search text into a filter on the model and words the file count to match. The search
 * calls keep the address of the list they are given. SetFolder reads that list's size while a
 * filter is active, so the list must outlive the last such use.
 */
#include "app/library/HeaderBar.h"

namespace Tresora::UI {

void PlainHeaderBar::SetFolder(int count, const CString& title) {
    m_title = title;
    if (FilterActive())
        SetFileCount(int(m_model.LibraryWithFilter().size()),
                     int(m_searched ? m_searched->size() : 0));
    else
        SetFileCount(count, count);
}

void PlainHeaderBar::SetFileCount(int shown, int total) {
    // With a filter, 3 and 10 read "3 of 10 files"; without one, shown is ignored.
    m_countText = FilterActive()
                      ? std::to_string(shown) + " of " + std::to_string(total) + " files"
                      : "All files (" + std::to_string(total) + ")";
}

void PlainHeaderBar::ApplySearch(const CSADirRead::FileList& entries) {
    if (FilterActive()) m_model.ApplyFilter(m_searchText, entries);
    m_searched = &entries;
    SetFileCount(int(m_model.LibraryWithFilter().size()), int(entries.size()));
}

void PlainHeaderBar::ReapplySearch(const CSADirRead::FileList& entries) {
    m_model.ApplyFilter(m_searchText, entries);
    SetFileCount(int(m_model.LibraryWithFilter().size()), int(entries.size()));
    m_searched = &entries;
}

void PlainHeaderBar::ClearSearch(const CSADirRead::FileList& entries) {
    m_searchText.clear();
    SetFileCount(0, int(entries.size()));
    ApplySearch(entries);
}

}  // namespace Tresora::UI
