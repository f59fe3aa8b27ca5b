#pragma once
// Moves a note's rich text between its own document form and the editor's buffer.
#include "app/notes/RtfDocument.h"

class wxRichTextCtrl;

namespace Tresora::UI {

// Replaces the editor's contents by the document.
void LoadRichText(wxRichTextCtrl& editor, const RtfDocument& document);
// The editor's contents as a document.
RtfDocument SaveRichText(wxRichTextCtrl& editor);

}  // namespace Tresora::UI
