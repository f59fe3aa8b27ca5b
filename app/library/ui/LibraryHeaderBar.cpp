/*
 * Builds the bar above the file list on a slot window and keeps its labels and button picture in
 * step with the plain bar it derives from, which holds the search text and the count. A change in
 * the search box reaches the slot as a posted command; the handler stores the text and then calls
 * the owner's callback. The labels are refreshed when SetFileCount runs, and the button picture
 * when a search is applied or cleared.
 */
#include "app/library/ui/LibraryHeaderBar.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/ui/CDimEditCtrlLight.h"

namespace Tresora::UI {

namespace {

wxBitmap Art(const wxArtID& id, int size) {
    return wxArtProvider::GetBitmap(id, wxART_BUTTON, wxSize(size, size));
}

// The search picture, or the clear picture while a search is active.
wxBitmap ButtonPicture(bool clear) { return Art(clear ? wxART_CLOSE : wxART_FIND, 16); }

// A thin light line between the count and the title.
wxBitmap SeparatorPicture(int height) {
    // The line sits at x = 2 of a 5 pixel wide picture, so two columns of background stay on each
    // side of it.
    wxBitmap picture(5, height);
    wxMemoryDC dc(picture);
    dc.SetBackground(wxBrush(wxColour(76, 96, 0)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(150, 170, 90), 1));
    dc.DrawLine(2, 0, 2, height);
    // The bitmap must be released from the DC before it is handed on, because a bitmap still
    // selected into a memory DC can't be used freely elsewhere.
    dc.SelectObject(wxNullBitmap);
    return picture;
}

// The height is in pixels, not points; a width of 0 leaves the character width to the font itself.
wxFont ArialFont(int pixelHeight, wxFontWeight weight) {
    return wxFont(wxFontInfo(wxSize(0, pixelHeight)).FaceName("Arial").Weight(weight));
}

}  // namespace

void LibraryHeaderBar::SetupSearchButton(wxBitmapButton* button, const wxString& toolTip) {
    // The border flag is added to the styles the button already has, so the others survive.
    button->SetWindowStyleFlag(button->GetWindowStyleFlag() | wxBORDER_NONE);
    button->SetCursor(wxCursor(wxCURSOR_HAND));
    button->SetBitmap(ButtonPicture(false));
    if (!toolTip.empty()) button->SetToolTip(toolTip);
    button->SetBackgroundColour(*wxWHITE);
    button->Refresh();
    button->Update();
}

// The controls are children of slot, which destroys them; the members only point at them. The
// handlers bound below keep this, so the bar must live as long as slot can deliver events.
LibraryHeaderBar::LibraryHeaderBar(CSADirRead& model, wxWindow* slot,
                                   std::function<void()> onSearchChanged,
                                   std::function<void()> onSearchButton)
    : PlainHeaderBar(model), m_slot(slot) {
    m_icon = new wxStaticBitmap(slot, wxID_ANY, Art(wxART_FOLDER, 20));
    m_search = new CDimEditCtrlLight(slot, IdSearchBox);
    m_search->SetDimText("Search Current Folder...");
    m_search->SetNotifyOwner(slot, true);
    // The field keeps the theme's font: a larger one would outgrow the bar on GTK.
    m_search->SetMinSize(slot->FromDIP(wxSize(193, -1)));
    m_button = new wxBitmapButton(slot, IdSearchButton, ButtonPicture(false), wxDefaultPosition,
                                  wxDefaultSize, wxBORDER_NONE);
    SetupSearchButton(m_button, wxString());
    // The fixed width of 124 and wxST_NO_AUTORESIZE stop the label from resizing with its text, so
    // the separator and title don't shift when the count changes from, say, 9 to 1000.
    m_count = new wxStaticText(slot, wxID_ANY, wxString(), wxDefaultPosition,
                               slot->FromDIP(wxSize(124, -1)), wxST_NO_AUTORESIZE);
    m_count->SetFont(ArialFont(15, wxFONTWEIGHT_SEMIBOLD));
    m_count->SetForegroundColour(*wxWHITE);
    m_separator = new wxStaticBitmap(slot, wxID_ANY, SeparatorPicture(slot->FromDIP(26)));
    m_title = new wxStaticText(slot, wxID_ANY, wxString());
    m_title->SetFont(ArialFont(18, wxFONTWEIGHT_EXTRALIGHT));
    m_title->SetForegroundColour(wxColour(216, 216, 216));

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_icon, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, slot->FromDIP(4));
    row->Add(m_search, 0, wxALIGN_CENTER_VERTICAL);
    row->Add(m_button, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, slot->FromDIP(2));
    row->Add(m_count, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, slot->FromDIP(8));
    row->Add(m_separator, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, slot->FromDIP(6));
    row->Add(m_title, 0, wxALIGN_CENTER_VERTICAL);
    slot->SetSizer(row);

    // The box posts each change; the view applies it once the change has been handled.
    slot->Bind(wxEVT_MENU,
               [this, onSearchChanged](wxCommandEvent&) {
                   // The text is stored before the callback runs, so a search started from the
                   // callback sees the new text.
                   SetSearchText(m_search->GetValue().utf8_string());
                   if (onSearchChanged) onSearchChanged();
               },
               kDimEditChangedCommand);
    m_button->Bind(wxEVT_BUTTON, [onSearchButton](wxCommandEvent&) {
        if (onSearchButton) onSearchButton();
    });
}

void LibraryHeaderBar::SetFileCount(int shown, int total) {
    // The base takes the numbers first, since CountText and Title are read from it for the labels.
    PlainHeaderBar::SetFileCount(shown, total);
    m_count->SetLabel(wxString::FromUTF8(CountText()));
    m_title->SetLabel(wxString::FromUTF8(Title()));
    m_slot->Layout();
}

void LibraryHeaderBar::ApplySearch(const CSADirRead::FileList& entries) {
    // The picture is chosen from FilterActive before the base applies the search to the entries.
    ShowButtonPicture(FilterActive());
    PlainHeaderBar::ApplySearch(entries);
}

void LibraryHeaderBar::ClearSearch(const CSADirRead::FileList& entries) {
    // Emptying the box is a change of its own: the posted notice applies the empty search.
    m_search->SetValue(wxString());
    // The base runs now without waiting for that notice, and the button goes back to the search
    // picture whatever FilterActive says.
    PlainHeaderBar::ClearSearch(entries);
    ShowButtonPicture(false);
}

void LibraryHeaderBar::Show(bool visible) {
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_icon, m_search, m_button, m_count,
                                                       m_separator, m_title}) {
        w->Show(visible);
        w->Enable(visible);
    }
}

void LibraryHeaderBar::ShowButtonPicture(bool clear) {
    // Typing on in an active search asks for the same picture again, and this test spares the
    // redraw. It relies on m_buttonClear starting false, matching the search picture set in the
    // constructor.
    if (clear == m_buttonClear) return;
    m_buttonClear = clear;
    m_button->SetBitmap(ButtonPicture(clear));
    m_button->Refresh();
}

wxString LibraryHeaderBar::CountLabel() const { return m_count->GetLabel(); }
wxString LibraryHeaderBar::TitleLabel() const { return m_title->GetLabel(); }

}  // namespace Tresora::UI
