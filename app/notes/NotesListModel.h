#pragma once
// What the notes list shows, without a window: the displayed notes (the search's matches while
// a search is active, all notes otherwise), the count line, which empty-list picture stands in
// for an empty list, sorting by title or category, and deleting the notes of chosen rows. The
// store is saved after each change it makes.
#include <cstdint>
#include <vector>

#include "app/notes/SecureNotesStore.h"
#include "platform/CString.h"

namespace Tresora {

class NotesListModel {
public:
    // The columns of the table, as a column click names them.
    enum Column { TitleColumn = 1, CategoryColumn = 2 };
    // The picture shown in place of an empty list.
    enum class EmptyPicture { None = 0, NoNotes = 1, NothingFound = 2 };

    explicit NotesListModel(SecureNotesStore& store) : m_store(store) {}

    // An empty text ends the search.
    void SetSearch(const CString& text);
    void ClearSearch() { SetSearch(CString()); }
    bool SearchActive() const { return !m_search.empty(); }

    // Searches again (after the notes changed), so that Displayed is current.
    void Refresh();
    // The displayed notes, row by row.
    const std::vector<SecureNotePtr>& Displayed() const;
    // The note of a row, or null outside the rows.
    SecureNotePtr NoteAt(long row) const;
    // "All Notes (N)", or "M of N Notes" while a search is active.
    CString CountLabel() const;
    EmptyPicture Picture() const;

    // Sorts all notes by a column (titles byte by byte, category names ignoring case); false,
    // nothing changed, for another column.
    bool Sort(int column, bool ascending);
    // The direction a click on the column asks for: descending only when the list is already
    // sorted ascending by it.
    bool ClickSortsAscending(int column) const { return !(m_sortColumn == column && m_sortAscending); }

    // Deletes the notes of the rows (rows outside the list are passed over) from the store and
    // saves it; false when the save failed (which has been shown to the user).
    bool DeleteRows(const std::vector<long>& rows);

private:
    SecureNotesStore& m_store;
    CString m_search;
    int m_sortColumn = 0;
    bool m_sortAscending = true;
};

}  // namespace Tresora
