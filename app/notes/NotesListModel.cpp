/*
 * Keeps the search text and sort state over a store that holds both the full list and the search's
 * matches. Rows are positions in whichever list is displayed, so a row number is good only until
 * the next search, sort or deletion. Each operation here that changes the notes or their order
 * ends in Refresh, which rebuilds the matches.
 */
#include "app/notes/NotesListModel.h"

#include <algorithm>

#include "app/notes/NoteCategories.h"

namespace Tresora {

void NotesListModel::SetSearch(const CString& text) {
    m_search = text;
    Refresh();
}

void NotesListModel::Refresh() {
    // Without a search Displayed reads allNotes directly, so there is nothing to rebuild.
    if (SearchActive()) m_store.Filter(m_search);
}

const std::vector<SecureNotePtr>& NotesListModel::Displayed() const {
    return SearchActive() ? m_store.shownNotes : m_store.allNotes;
}

SecureNotePtr NotesListModel::NoteAt(long row) const {
    const auto& notes = Displayed();
    // The sign is tested first, since a negative row cast to size_t would become a huge number.
    if (row < 0 || size_t(row) >= notes.size()) return nullptr;
    return notes[size_t(row)];
}

CString NotesListModel::CountLabel() const {
    const CString all = std::to_string(m_store.allNotes.size());
    if (!SearchActive()) return "All Notes (" + all + ")";
    return std::to_string(m_store.shownNotes.size()) + " of " + all + " Notes";
}

NotesListModel::EmptyPicture NotesListModel::Picture() const {
    if (SearchActive()) return m_store.shownNotes.empty() ? EmptyPicture::NothingFound : EmptyPicture::None;
    return m_store.allNotes.empty() ? EmptyPicture::NoNotes : EmptyPicture::None;
}

bool NotesListModel::Sort(int column, bool ascending) {
    auto& all = m_store.allNotes;
    if (column == TitleColumn) {
        std::sort(all.begin(), all.end(), [ascending](const SecureNotePtr& a, const SecureNotePtr& b) {
            // Descending swaps the operands instead of negating the result: equal titles must
            // compare false both ways, as std::sort requires. Notes with equal titles may change
            // places.
            return ascending ? a->title < b->title : b->title < a->title;
        });
    } else if (column == CategoryColumn) {
        // An unknown category has an empty name, so its notes come first in ascending order.
        auto key = [](const SecureNotePtr& n) {
            return Platform::ToLowerAscii(GetNoteCategoryName(n->category));
        };
        std::sort(all.begin(), all.end(), [&](const SecureNotePtr& a, const SecureNotePtr& b) {
            return ascending ? key(a) < key(b) : key(b) < key(a);
        });
    } else {
        return false;
    }
    // ClickSortsAscending reads these two: a first click on a column sorts ascending, a second
    // descending, a third ascending again.
    m_sortColumn = column;
    m_sortAscending = ascending;
    Refresh();
    return true;
}

bool NotesListModel::DeleteRows(const std::vector<long>& rows) {
    // The notes first, then the deletions: rows move as notes go.
    std::vector<SecureNotePtr> doomed;
    for (long row : rows)
        if (SecureNotePtr note = NoteAt(row)) doomed.push_back(std::move(note));
    for (const SecureNotePtr& note : doomed) m_store.DeleteNote(note);
    const bool saved = m_store.Save();
    Refresh();
    return saved;
}

}  // namespace Tresora
