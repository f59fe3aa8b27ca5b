/*
 * Offers the same header as a plain text box and two labels, without button or icon. Typing stores
 * the text in the base bar at once and defers the owner's callback, while the labels change in
 * SetFileCount.
 */
#include "app/library/ui/SimpleHeaderBar.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace Tresora::UI {

// The controls belong to slot. onSearchChanged must hold a function, as it is called without a
// test.
SimpleHeaderBar::SimpleHeaderBar(CSADirRead& model, wxWindow* slot,
                                 std::function<void()> onSearchChanged)
    : PlainHeaderBar(model) {
    m_search = new wxTextCtrl(slot, wxID_ANY, wxString(), wxDefaultPosition, wxSize(200, -1));
    m_search->SetHint("Search Current Folder...");
    m_count = new wxStaticText(slot, wxID_ANY, wxString());
    m_title = new wxStaticText(slot, wxID_ANY, wxString());
    wxFont bold = m_count->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    m_count->SetFont(bold);
    wxFont big = m_title->GetFont();
    big.SetPointSize(big.GetPointSize() + 2);
    m_title->SetFont(big);
    m_title->SetForegroundColour(wxColour(216, 216, 216));
    m_count->SetForegroundColour(*wxWHITE);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_search, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
    row->Add(m_count, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
    row->Add(m_title, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 24);
    slot->SetSizer(row);
    m_search->Bind(wxEVT_TEXT, [this, onSearchChanged](wxCommandEvent&) {
        // The text is stored immediately, so the deferred callback finds the latest one even after
        // several quick changes.
        SetSearchText(m_search->GetValue().utf8_string());
        // After the change has been handled, as a posted notification would.
        m_search->CallAfter([onSearchChanged] { onSearchChanged(); });
    });
}

void SimpleHeaderBar::SetFileCount(int shown, int total) {
    // The base is updated first because both label texts are read from it.
    PlainHeaderBar::SetFileCount(shown, total);
    m_count->SetLabel(wxString::FromUTF8(CountText()));
    m_title->SetLabel(wxString::FromUTF8(Title()));
    m_count->GetParent()->Layout();
}

void SimpleHeaderBar::ClearSearch(const CSADirRead::FileList& entries) {
    // ChangeValue sends no text event, unlike SetValue, so clearing the box doesn't trigger the
    // search callback; the base is cleared directly instead.
    m_search->ChangeValue(wxString());
    PlainHeaderBar::ClearSearch(entries);
}

wxString SimpleHeaderBar::CountLabel() const { return m_count->GetLabel(); }
wxString SimpleHeaderBar::TitleLabel() const { return m_title->GetLabel(); }

}  // namespace Tresora::UI
