#pragma once
// What the note dialog does with its fields, without a window: a new note joins the store with
// an id no other note has, an edited note takes the new title, category and details, and a
// note that left the store while it was being edited is not brought back. The store changes
// in memory only; the notes list saves it.
#include <cstdint>

#include "app/notes/SecureNotesStore.h"
#include "platform/CString.h"

namespace Tresora {

class NoteEditModel {
public:
    enum class SaveResult {
        NeedsTitle,  // an empty title: nothing changed, the user is asked for one
        Gone,        // the edited note is no longer in the store: nothing changed
        Saved,
    };

    // A new note.
    explicit NoteEditModel(SecureNotesStore& store) : m_store(store) {}
    // The note with id.
    NoteEditModel(SecureNotesStore& store, int32_t id) : m_store(store), m_editing(true), m_id(id) {}

    bool Editing() const { return m_editing; }
    // The note being edited, or null (a new note, or one that left the store).
    SecureNotePtr Note() const { return m_editing ? m_store.FindNote(m_id) : nullptr; }

    static bool AcceptsTitle(const CString& title) { return !title.empty(); }
    // Takes the fields into the store.
    SaveResult Save(const CString& title, int32_t category, const CString& details,
                    const CString& detailsRTF);

private:
    SecureNotesStore& m_store;
    bool m_editing = false;
    int32_t m_id = -1;
};

}  // namespace Tresora
