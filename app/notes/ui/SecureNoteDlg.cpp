/*
 * Shows one secure note for writing or editing and hands the result to NoteEditModel. Build
 * creates the controls, lays them out once, fills them from the note and connects the events;
 * OnFormat then serves both the format buttons and their keys, and OnSave checks the title,
 * converts the editor's text and ends the dialog. The format commands share one numbering: a
 * command's distance from CmdBold is also its index into the tooltips, the pictures and the
 * buttons, so a new command must be placed alike in each of them.
 */
#include "app/notes/ui/SecureNoteDlg.h"

#include <wx/accel.h>
#include <wx/bmpbuttn.h>
#include <wx/bmpcbox.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/notes/NoteCategories.h"
#include "app/notes/RtfDocument.h"
#include "app/notes/ui/RTFControl.h"
#include "app/notes/ui/RichTextAdapter.h"
#include "app/notes/ui/WxText.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/DialogHelpers.h"
#include "platform/Prompt.h"
#include "platform/WipedBytes.h"

namespace Tresora::UI {

namespace {

// In the order of the command ids from CmdBold on. The keys named here must agree with the
// accelerator table in Build.
const char* const kTooltips[SecureNoteDlg::kFormatButtons] = {
    "Bold (CTRL+B)",
    "Italic (CTRL+I)",
    "Underline (CTRL+U)",
    "Strikethrough\n\nCross something out by drawing a line through it.",
    "Align Left (CTRL+L)\n\nAlign your content with the left margin",
    "Center (CTRL+E)\n\nCenter your content on the page",
    "Align Right (CTRL+R)\n\nAlign your content with the right margin",
    "Justify (CTRL+J)\n\nDistribute your text between margins",
    "Create a bullet list",
    "Pick a new font for your text (CTRL+F)",
};

const long kStyle = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMAXIMIZE_BOX;

// The size the dialog opens at the first time, and the smallest it can be made.
wxSize FirstSize(wxWindow* parent) { return wxWindow::FromDIP(wxSize(760, 440), parent); }

}  // namespace

SecureNoteDlg::SecureNoteDlg(wxWindow* parent, SecureNotesStore& store)
    : CResizingDialog(parent, "Secure Note", FirstSize(parent), kStyle), m_model(store) {
    Build(false);
}

// The note may not be found under id; Build then leaves the title and text empty and uses the "no
// category" value.
SecureNoteDlg::SecureNoteDlg(wxWindow* parent, SecureNotesStore& store, int32_t id)
    : CResizingDialog(parent, "Secure Note", FirstSize(parent), kStyle), m_model(store, id) {
    Build(true);
}

void SecureNoteDlg::Build(bool editing) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Title:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_title = new CDimEditCtrlLight(this, IdTitle);
    row->Add(m_title, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 30);
    row->Add(new wxStaticText(this, IdCategoryLabel, "Category:"), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_category = new wxBitmapComboBox(this, IdCategory, wxEmptyString, wxDefaultPosition,
                                      wxSize(220, -1), 0, nullptr, wxCB_READONLY);
    // The entries are added in category order, so an entry's position is the category number; the
    // colour handler and OnSave use GetSelection as the category without converting it.
    for (int c = 0; c < SecureNote::kCategoryCount; ++c)
        m_category->Append(Wx(NoteDialogCategoryName(c)), CategoryImage(c, 19, 16));
    row->Add(m_category, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    const FormatImage images[kFormatButtons] = {
        FormatImage::Bold,   FormatImage::Italic,  FormatImage::Underline, FormatImage::Strike,
        FormatImage::Left,   FormatImage::Centre,  FormatImage::Right,     FormatImage::Justify,
        FormatImage::Bullets, FormatImage::Font};
    for (int i = 0; i < kFormatButtons; ++i) {
        // Consecutive ids let one Bind cover the whole range and let OnFormat get the index back
        // by subtraction.
        m_buttons[size_t(i)] = new wxBitmapButton(this, CmdBold + i, FormatButtonImage(images[i], false),
                                                  wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
        m_buttons[size_t(i)]->SetToolTip(kTooltips[i]);
        m_buttons[size_t(i)]->SetBackgroundColour(*wxWHITE);
        buttons->Add(m_buttons[size_t(i)], 0, wxRIGHT, 2);
    }
    top->Add(buttons, 0, wxLEFT | wxRIGHT, 10);

    m_strip = new CColorStaticST(this, IdColourStrip, wxEmptyString, wxDefaultPosition,
                                 wxSize(-1, 5));
    m_strip->SetMinSize(wxSize(-1, 5));
    top->Add(m_strip, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    m_editor = new RTFControl(this, IdEditor);
    top->Add(m_editor, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer();
    // The button with wxID_OK is bound to OnSave below, which decides whether the dialog ends;
    // wxID_CANCEL is left to the dialog's standard handling.
    m_save = new wxButton(this, wxID_OK, editing ? "&Update" : "&Save");
    m_cancel = new wxButton(this, wxID_CANCEL, editing ? "&Close" : "&Cancel");
    bottom->Add(m_save, 0, wxRIGHT, 6);
    bottom->Add(m_cancel, 0);
    top->Add(bottom, 0, wxEXPAND | wxALL, 10);
    // The sizer places the controls at the first size; from then on the anchors move them.
    SetSizer(top);
    // Layout must run before the sizer goes, as it gives the controls the positions that the
    // anchors start from.
    Layout();
    // Deletes the sizer but not the controls, which belong to the dialog. A sizer left in place
    // would lay them out again at each change of size and work against the anchors.
    SetSizer(nullptr);
    AddAnchor(IdEditor, kAnchorMoveRight | kAnchorMoveDown | kAnchorStretchRight | kAnchorStretchDown);
    AddAnchor(wxID_CANCEL, kAnchorMoveRight | kAnchorMoveDown);
    AddAnchor(wxID_OK, kAnchorMoveRight | kAnchorMoveDown);
    AddAnchor(IdCategory, kAnchorMoveRight);
    AddAnchor(IdCategoryLabel, kAnchorMoveRight);
    AddAnchor(IdColourStrip, kAnchorMoveRight | kAnchorStretchRight);
    RestoreSize();
    // Centring depends on the size, so it follows RestoreSize.
    CentreOnParent();

    int category = SecureNote::kNoCategory;
    if (!editing) {
        m_title->SetDimText("Note title");
    } else if (SecureNotePtr note = m_model.Note()) {
        m_title->SetValue(Wx(note->title));
        category = note->category;
        RtfDocument doc;
        // The rich form is used if it contains the "\rtf" mark and can be read; otherwise the
        // plain details are shown, so a note without usable rich text still opens with its words.
        if (note->detailsRTF.find("\\rtf") != CString::npos && ReadRtf(note->detailsRTF, doc))
            LoadRichText(*m_editor, doc);
        else
            m_editor->SetValue(Wx(note->details));
    }
    // A category number outside the list leaves the box without a selection instead of passing a
    // bad index to it.
    if (category >= 0 && category < SecureNote::kCategoryCount) m_category->SetSelection(category);
    // Setting the selection from code sends no combo box event, so the strip needs its first
    // colour here.
    SetCategoryColour(category);

    m_category->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
        SetCategoryColour(m_category->GetSelection());
    });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, wxID_OK);
    // Clicks arrive as button events and the accelerator keys as menu events; both carry the same
    // ids, so one handler serves them.
    Bind(wxEVT_BUTTON, &SecureNoteDlg::OnFormat, this, CmdBold, CmdFont);
    Bind(wxEVT_MENU, &SecureNoteDlg::OnFormat, this, CmdBold, CmdFont);
    // Strikethrough and bullets have no key and are reached by their buttons alone.
    wxAcceleratorEntry keys[] = {
        {wxACCEL_CTRL, 'B', CmdBold},    {wxACCEL_CTRL, 'I', CmdItalic},
        {wxACCEL_CTRL, 'U', CmdUnderline}, {wxACCEL_CTRL, 'L', CmdLeft},
        {wxACCEL_CTRL, 'E', CmdCentre},  {wxACCEL_CTRL, 'R', CmdRight},
        {wxACCEL_CTRL, 'J', CmdJustify}, {wxACCEL_CTRL, 'F', CmdFont}};
    SetAcceleratorTable(wxAcceleratorTable(int(std::size(keys)), keys));
    m_title->GetTextCtrl()->SetFocus();
}

// Takes red, green and blue from the high byte down. A category without a colour leaves the strip
// as it is.
void SecureNoteDlg::SetCategoryColour(int category) {
    uint32_t rgb = 0;
    if (!NoteCategoryColour(category, rgb)) return;
    m_strip->SetBkColor(wxColour((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255));
}

// Valid for indexes 0 to 3, the four effects in kinds; the alignment, bullet and font buttons have
// no "on" picture set here.
void SecureNoteDlg::SetButtonOn(int index, bool on) {
    static const FormatImage kinds[] = {FormatImage::Bold, FormatImage::Italic,
                                        FormatImage::Underline, FormatImage::Strike};
    m_on[size_t(index)] = on;
    m_buttons[size_t(index)]->SetBitmap(FormatButtonImage(kinds[index], on));
    m_buttons[size_t(index)]->Refresh();
}

// The effect is read before it is changed, because the Apply calls below switch it over: if bold
// was set, the call clears it, and the button must show the opposite of what was read.
void SecureNoteDlg::ToggleEffect(int index) {
    bool set = false;
    switch (index) {
        case 0: set = m_editor->IsSelectionBold(); break;
        case 1: set = m_editor->IsItalic() != 0; break;
        case 2: set = m_editor->IsUnderline() != 0; break;
        case 3: set = m_editor->IsStrikeout() != 0; break;
    }
    // With nothing typed yet the button shows whether the typing style has the effect.
    if (m_editor->IsEmpty()) SetButtonOn(index, !set);
    switch (index) {
        case 0: m_editor->ApplyBoldToSelection(); break;
        case 1: m_editor->ApplyItalicToSelection(); break;
        case 2: m_editor->ApplyUnderlineToSelection(); break;
        case 3: m_editor->ApplyTextEffectToSelection(wxTEXT_ATTR_EFFECT_STRIKETHROUGH); break;
    }
}

void SecureNoteDlg::OnFormat(wxCommandEvent& event) {
    // Bold gives 0 and strikethrough 3, so an index below 4 is an effect that switches on and off;
    // the others are told apart by their ids.
    const int index = event.GetId() - CmdBold;
    if (index < 4) ToggleEffect(index);
    else if (event.GetId() == CmdLeft) m_editor->ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_LEFT);
    else if (event.GetId() == CmdCentre) m_editor->ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_CENTRE);
    else if (event.GetId() == CmdRight) m_editor->ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_RIGHT);
    else if (event.GetId() == CmdJustify)
        m_editor->ApplyAlignmentToSelection(wxTEXT_ALIGNMENT_JUSTIFIED);
    else if (event.GetId() == CmdBullets) m_editor->ToggleBullets();
    else if (event.GetId() == CmdFont) {
        m_editor->ChooseSelectionFont();
        return;
    }
    // A click leaves the focus on the button; giving it back lets the user go on typing with the
    // new format.
    m_editor->SetFocus();
}

// A refused title returns before anything is converted or saved, so the dialog stays open with the
// user's text.
void SecureNoteDlg::OnSave() {
    const CString title = Utf8(m_title->GetValue());
    if (!NoteEditModel::AcceptsTitle(title)) {
        Platform::ShowPrompt("Please enter a valid title", "Secure Note",
                             Platform::PromptIcon::Exclamation, Platform::PromptButtons::Ok);
        return;
    }
    // This is wxNOT_FOUND (-1) while nothing is selected, and it goes to the model as it is.
    const int category = m_category->GetSelection();
    RtfDocument doc = SaveRichText(*m_editor);
    // The copies made here wipe themselves however the dialog ends.
    const Platform::WipedText rich(WriteRtf(doc));
    // Both forms are taken from the same document, so they hold the same text; Build falls back on
    // the plain one. Save takes plain before rich, and as the two have one type, the compiler
    // would not notice a swap.
    const Platform::WipedText plain(doc.PlainText());
    // A note that went meanwhile is not changed: the dialog ends as cancelled.
    const bool saved = m_model.Save(title, category, plain, rich) == NoteEditModel::SaveResult::Saved;
    // A result other than Saved ends the dialog with wxID_CANCEL, so the caller sees the same code
    // as when the user closes it.
    EndDialogWith(this, saved ? wxID_OK : wxID_CANCEL);
}

}  // namespace Tresora::UI
