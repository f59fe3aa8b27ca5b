#pragma once
// The notes document, the plain content of the store file:
//   <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
//   <tresora><notes><note id title category details detailsRTF /> ...</notes></tresora>
// printed with four spaces of indent and CR LF line ends, as the Windows version writes it.
// Texts are UTF-8; a document that is not valid UTF-8 was made on Windows and is read as
// Windows-1252.
#include <vector>

#include "app/notes/SecureNote.h"
#include "platform/CString.h"

namespace Tresora {

CString WriteNotesDocument(const std::vector<SecureNotePtr>& notes);

// Appends the notes of the document, in document order (a nested note after its parent).
// False, with notes unchanged, when the document does not parse or nests deeper than
// kMaxNotesNesting.
bool ReadNotesDocument(const CString& document, std::vector<SecureNotePtr>& notes);

// The elements of a document nest at most this deep (the XML reader's own limit).
inline constexpr int kMaxNotesNesting = 98;

}  // namespace Tresora
