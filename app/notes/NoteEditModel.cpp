/*
 * Checks the title, then either replaces the edited note under its old id or fills a newly created
 * note and appends it to the store's list.
 */
#include "app/notes/NoteEditModel.h"

namespace Tresora {

NoteEditModel::SaveResult NoteEditModel::Save(const CString& title, int32_t category,
                                              const CString& details, const CString& detailsRTF) {
    if (!AcceptsTitle(title)) return SaveResult::NeedsTitle;
    if (m_editing) {
        // Looked up again at each save, because the note can leave the store while it is edited.
        if (!m_store.FindNote(m_id)) return SaveResult::Gone;
        m_store.UpdateNote(m_id, SecureNote(m_id, title, category, details, detailsRTF));
        return SaveResult::Saved;
    }
    SecureNotePtr note = m_store.CreateNote();
    note->title = title;
    note->category = category;
    note->details = details;
    note->detailsRTF = detailsRTF;
    m_store.allNotes.push_back(std::move(note));
    return SaveResult::Saved;
}

}  // namespace Tresora
