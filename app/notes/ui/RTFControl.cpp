/*
 * Fits the library's rich-text control to the note dialog: plain Tab is caught before the library
 * sees it, and styles are read or changed at the cursor or over a selection. Font changes take one
 * of two ways: SetStyleEx with undo when text is selected, else BeginStyle for the text typed
 * next. An attribute left out of a wxRichTextAttr leaves the text as it was, so a method changes
 * just what it sets there.
 */
#include "app/notes/ui/RTFControl.h"

#include <wx/fontdlg.h>

namespace Tresora::UI {

RTFControl::RTFControl(wxWindow* parent, wxWindowID id)
    : wxRichTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                     wxRE_MULTILINE | wxVSCROLL | wxWANTS_CHARS | wxBORDER_SIMPLE) {
    // wxWANTS_CHARS lets Tab reach this control instead of moving the focus, and a handler bound
    // here runs before the library's own key handling.
    Bind(wxEVT_KEY_DOWN, &RTFControl::OnKeyDown, this);
}

void RTFControl::OnKeyDown(wxKeyEvent& event) {
    // Tab with Shift or another modifier goes on to the library; plain Tab ends here, as this
    // branch does not call Skip.
    if (event.GetKeyCode() == WXK_TAB && !event.HasAnyModifiers()) {
        // The selection collapses to its start and the tab goes there.
        long from = 0, to = 0;
        GetSelection(&from, &to);
        if (from >= 0 && to > from) SetSelection(from, from);
        WriteText(wxT("\t"));
        return;
    }
    event.Skip();
}

int RTFControl::IsItalic() { return IsSelectionItalics() ? 1 : 0; }
int RTFControl::IsUnderline() { return IsSelectionUnderlined() ? 1 : 0; }
int RTFControl::IsStrikeout() {
    return DoesSelectionHaveTextEffectFlag(wxTEXT_ATTR_EFFECT_STRIKETHROUGH) ? 1 : 0;
}

CString RTFControl::GetSelectionFontName() {
    wxRichTextAttr attr;
    if (!GetStyle(GetInsertionPoint(), attr) || !attr.HasFontFaceName()) return CString();
    wxScopedCharBuffer b = attr.GetFontFaceName().utf8_str();
    return CString(b.data(), b.length()).substr(0, 31);
}

void RTFControl::SetSelectionFontName(const CString& name) {
    wxRichTextAttr attr;
    attr.SetFontFaceName(wxString::FromUTF8(name.data(), name.size()).Left(31));
    if (HasSelection()) SetStyleEx(GetSelectionRange(), attr, wxRICHTEXT_SETSTYLE_WITH_UNDO |
                                                              wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
    else BeginStyle(attr);
}

void RTFControl::ToggleBullets() {
    wxRichTextRange range = HasSelection() ? GetSelectionRange()
                                           : wxRichTextRange(GetInsertionPoint(), GetInsertionPoint());
    // The start of the range decides for the whole of it: if the first of three selected
    // paragraphs has bullets and the others have none, all three lose them.
    wxRichTextAttr current;
    GetStyle(range.GetStart(), current);
    const bool on = current.HasBulletStyle() && current.GetBulletStyle() != wxTEXT_ATTR_BULLET_STYLE_NONE;
    wxRichTextAttr attr;
    if (on) {
        // NONE is set outright, because an attribute merely left out would keep the bullet.
        attr.SetBulletStyle(wxTEXT_ATTR_BULLET_STYLE_NONE);
        attr.SetLeftIndent(0, 0);
    } else {
        attr.SetBulletStyle(wxTEXT_ATTR_BULLET_STYLE_STANDARD);
        attr.SetBulletName(wxT("standard/circle"));
        // The first line keeps its indent and the others start 6 mm further in: with an indent of
        // 100 tenths they start at 160.
        attr.SetLeftIndent(current.HasLeftIndent() ? current.GetLeftIndent() : 0, 60);
    }
    SetStyleEx(range, attr, wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_PARAGRAPHS_ONLY);
}

void RTFControl::ChooseSelectionFont() {
    wxRichTextAttr current;
    GetStyle(GetInsertionPoint(), current);
    wxFontData data;
    data.EnableEffects(true);
    if (current.HasFont()) data.SetInitialFont(current.GetFont());
    if (current.HasTextColour()) data.SetColour(current.GetTextColour());
    wxFontDialog dialog(this, data);
    if (dialog.ShowModal() != wxID_OK) return;
    const wxFontData& chosen = dialog.GetFontData();
    wxFont font = chosen.GetChosenFont();
    wxRichTextAttr attr;
    attr.SetFontFaceName(font.GetFaceName().Left(31));
    // Face, size and colour are applied even if the user left them alone, so a mixed selection
    // becomes uniform in these three.
    attr.SetFontPointSize(font.GetPointSize());
    attr.SetTextColour(chosen.GetColour());
    // Effects only when chosen, so one not chosen stays as it was.
    if (font.GetWeight() >= wxFONTWEIGHT_BOLD) attr.SetFontWeight(wxFONTWEIGHT_BOLD);
    if (font.GetStyle() == wxFONTSTYLE_ITALIC) attr.SetFontStyle(wxFONTSTYLE_ITALIC);
    if (font.GetUnderlined()) attr.SetFontUnderlined(true);
    if (font.GetStrikethrough()) {
        // The flags name the effects this attribute speaks for, and the next line gives their
        // values; strikethrough needs both.
        attr.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
        attr.SetTextEffects(wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    }
    Freeze();
    if (HasSelection())
        SetStyleEx(GetSelectionRange(), attr,
                   wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
    else
        BeginStyle(attr);
    Thaw();
    Refresh();
}

}  // namespace Tresora::UI
