#pragma once
// Where the notes store lives: the choices of the location dialog and the move or copy of the
// options dialog, without the windows. Folders are kept in "noteloc" as the user typed them,
// with a final "/".
#include "app/notes/SecureNotesStore.h"
#include "platform/CString.h"
#include "platform/Prompt.h"

namespace Tresora {

// A refusal: the message and its icon; an empty text means the step succeeded.
struct NotesLocationError {
    CString text;
    Platform::PromptIcon icon = Platform::PromptIcon::None;
    explicit operator bool() const { return !text.empty(); }
};

enum class NotesLocationMode { DefaultFolder = 0, CustomFolder = 1, ExistingFile = 2 };

// The folder text with a final "/" (unchanged when it has one).
CString WithFinalSlash(const CString& folder);
// Whether path names a folder (links to folders count).
bool IsDirectory(const CString& path);

// The location dialog's OK: the folder the mode gives (the account folder, the typed folder
// or the folder of a chosen store file), stored in "noteloc". Nothing else changes.
NotesLocationError AcceptNotesLocation(NotesLocationMode mode, const CString& accountFolder,
                                       const CString& folderText, const CString& fileText);

// The options dialog's OK: moves (or copies) the store file into the typed folder, never over
// a file there, stores the folder in "noteloc" and opens the store again at its new place.
NotesLocationError MoveNotesStore(SecureNotesStore& store, const CString& folderText, bool move);

}  // namespace Tresora
