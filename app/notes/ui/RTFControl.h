#pragma once
// The note editor: a rich-text control whose Tab key inserts a tab (rather than moving the
// focus), with the selection questions the note dialog asks. No text limit.
#include <wx/richtext/richtextctrl.h>

#include "platform/CString.h"

namespace Tresora::UI {

class RTFControl : public wxRichTextCtrl {
public:
    RTFControl(wxWindow* parent, wxWindowID id);

    // 1 when the whole selection (or, without one, the typing style) has the effect, else 0.
    int IsItalic();
    int IsUnderline();
    int IsStrikeout();
    // The face name of the selection; empty when mixed or not set.
    CString GetSelectionFontName();
    // Sets the face name of the selection to the first 31 characters of name.
    void SetSelectionFontName(const CString& name);
    // Bullets on for the selected paragraphs, or off when they have them.
    void ToggleBullets();
    // Runs the font dialog for the selection.
    void ChooseSelectionFont();

private:
    void OnKeyDown(wxKeyEvent& event);
};

}  // namespace Tresora::UI
