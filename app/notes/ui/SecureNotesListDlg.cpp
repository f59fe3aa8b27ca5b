/*
 * Shows the displayed list of a NotesListModel in one of two list controls, or a picture in their
 * place when the model asks for one. A row number is an index into that displayed list in both
 * controls, so selection, editing and deletion all go from row to note through the model. Changes
 * to the search, the order or the notes lead to ShowRows, which refreshes the model first and then
 * the list in view, the count label and the picture. The note dialog changes the store in memory,
 * and the panel saves the store after an OK.
 */
#include "app/notes/ui/SecureNotesListDlg.h"

#include <wx/bmpbuttn.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/notes/NoteCategories.h"
#include "app/notes/ui/NoteImages.h"
#include "app/notes/ui/SecureNoteDlg.h"
#include "core/settings/RegistrySettings.h"
#include "app/notes/ui/WxText.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "platform/Prompt.h"

namespace Tresora::UI {

namespace {

// The runner lives in a function-local static, made on first use. It stays empty until
// SetNoteDialogRunner fills it, and while it is empty the real dialog runs.
SecureNotesListDlg::NoteDialogRunner& Runner() {
    static SecureNotesListDlg::NoteDialogRunner runner;
    return runner;
}

// A runner that has been set takes the place of both dialogs. The id counts only when editing,
// since a new note uses the constructor without one; AddNote passes -1.
int RunNoteDialog(wxWindow* parent, SecureNotesStore& store, bool editing, int32_t id) {
    if (Runner()) return Runner()(parent, store, editing, id);
    if (editing) {
        SecureNoteDlg dialog(parent, store, id);
        return dialog.ShowModal();
    }
    SecureNoteDlg dialog(parent, store);
    return dialog.ShowModal();
}

}  // namespace

// The table: a virtual report list that asks the panel for each row's texts.
class SecureNotesListDlg::Table : public wxListCtrl {
public:
    Table(SecureNotesListDlg* owner)
        : wxListCtrl(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME),
          m_owner(owner) {}

    // The control stores no texts and calls this when it needs a cell. The range check covers the
    // time between a change of the displayed list and the next SetItemCount: with 3 notes left and
    // a count still at 5, rows 3 and 4 give empty texts.
    wxString OnGetItemText(long row, long column) const override {
        const auto& notes = m_owner->DisplayedNotes();
        if (row < 0 || size_t(row) >= notes.size()) return wxString();
        if (column == 0) return Wx(notes[size_t(row)]->title);
        if (column == 1) return Wx(GetNoteCategoryName(notes[size_t(row)]->category));
        return wxString();
    }
    // The category number is also the image index, because the constructor adds one image per
    // category in order. A category outside the range gets -1, which means no image.
    int OnGetItemImage(long row) const override {
        const auto& notes = m_owner->DisplayedNotes();
        if (row < 0 || size_t(row) >= notes.size()) return -1;
        const int32_t c = notes[size_t(row)]->category;
        return c >= 0 && c < SecureNote::kCategoryCount ? c : -1;
    }

private:
    SecureNotesListDlg* m_owner;
};

// Returns the runner it replaces, so a caller can put that one back afterwards. An empty runner
// brings back the real dialog.
SecureNotesListDlg::NoteDialogRunner SecureNotesListDlg::SetNoteDialogRunner(NoteDialogRunner r) {
    NoteDialogRunner previous = Runner();
    Runner() = std::move(r);
    return previous;
}

SecureNotesListDlg::SecureNotesListDlg(wxWindow* parent, SecureNotesStore& store)
    : wxPanel(parent, wxID_ANY), m_store(store), m_model(store) {
    SetBackgroundColour(*wxWHITE);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    m_search = new CDimEditCtrlLight(this, wxID_ANY);
    m_search->SetDimText("Search Secure notes...");
    m_search->SetNotifyOwner(this, true);
    m_searchButton = new wxBitmapButton(this, wxID_ANY, SearchButtonImage(false),
                                        wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    m_count = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_count->SetFont(wxFontInfo(10).FaceName("Arial").Bold());
    bar->Add(m_search, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    m_search->SetMinSize(FromDIP(wxSize(200, -1)));
    bar->Add(m_searchButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    bar->Add(m_count, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(bar, 0, wxALL, 8);

    // Both image lists are filled in the same category order, so one index fits the table and the
    // icons alike.
    m_iconImages = new wxImageList(44, 48, true, SecureNote::kCategoryCount);
    auto* small = new wxImageList(19, 16, true, SecureNote::kCategoryCount);
    for (int c = 0; c < SecureNote::kCategoryCount; ++c) {
        m_iconImages->Add(CategoryImage(c, 44, 48));
        small->Add(CategoryImage(c, 19, 16));
    }
    m_table = new Table(this);
    m_table->AppendColumn("Title", wxLIST_FORMAT_LEFT, FromDIP(400));
    m_table->AppendColumn("Category", wxLIST_FORMAT_LEFT, FromDIP(400));
    m_table->AssignImageList(small, wxIMAGE_LIST_SMALL);
    // wxLC_VIRTUAL serves only the report view, so the icons are a list of their own, filled
    // from the same displayed notes.
    m_icons = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxLC_ICON | wxLC_AUTOARRANGE | wxBORDER_THEME);
    m_icons->SetImageList(m_iconImages, wxIMAGE_LIST_NORMAL);
    m_picture = new wxStaticBitmap(this, wxID_ANY, EmptyListPicture(false));
    top->Add(m_table, 1, wxEXPAND);
    top->Add(m_icons, 1, wxEXPAND);
    top->Add(m_picture, 1, wxEXPAND);
    SetSizer(top);

    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnSearchChanged(); }, kDimEditChangedCommand);
    // Button events travel up from child windows, so the sender is checked; Skip passes the others
    // on.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
        if (e.GetEventObject() == m_searchButton) ClearSearch();
        else e.Skip();
    });
    // wx counts columns from 0 and the model from 1: a click on the category column arrives as 1
    // and is sorted as 2. SortNotes takes the 1 off again for the sort arrow.
    m_table->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        const int column = e.GetColumn() + 1;  // columns: title 1, category 2
        SortNotes(m_model.ClickSortsAscending(column), column);
    });
    for (wxListCtrl* list : {static_cast<wxListCtrl*>(m_table), m_icons})
        list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
            // Activating an item with several selected does nothing, because EditSelectedNote
            // would take just the first of them.
            if (SelectedRows().size() == 1) EditSelectedNote();
        });

    const unsigned long view = (unsigned long)RegistrySettings::Instance().noteview;
    // This comes last because it fills and lays out the controls made above. A stored value other
    // than 0 means icons, and SetViewMode writes it back as 1.
    SetViewMode(view == 0 ? 0 : 1, true);
}

// SetImageList leaves the icon images with the panel, so they are freed here. The small list went
// to the table through AssignImageList and must not be deleted as well.
SecureNotesListDlg::~SecureNotesListDlg() { delete m_iconImages; }

const std::vector<SecureNotePtr>& SecureNotesListDlg::DisplayedNotes() const {
    return m_model.Displayed();
}

wxListCtrl* SecureNotesListDlg::GetTable() const { return m_table; }

wxListCtrl* SecureNotesListDlg::ListInView() const {
    return m_iconView ? m_icons : static_cast<wxListCtrl*>(m_table);
}

std::vector<long> SecureNotesListDlg::SelectedRows() const {
    std::vector<long> rows;
    wxListCtrl* list = ListInView();
    for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(row);
    return rows;
}

// Only the list in view is brought up to date, so a change of view needs a call of this before the
// other list is right. The virtual table needs just a new count and a repaint, while the icon list
// is emptied and filled again.
void SecureNotesListDlg::ShowRows() {
    m_model.Refresh();
    const auto& notes = DisplayedNotes();
    if (m_iconView) {
        m_icons->Freeze();
        m_icons->DeleteAllItems();
        for (size_t i = 0; i < notes.size(); ++i) {
            const int32_t c = notes[i]->category;
            m_icons->InsertItem(long(i), Wx(notes[i]->title),
                                c >= 0 && c < SecureNote::kCategoryCount ? c : -1);
        }
        m_icons->Thaw();
    } else {
        m_table->SetItemCount(long(notes.size()));
        m_table->Refresh();
    }
    UpdateCountLabel();
    UpdateEmptyListImage();
}

void SecureNotesListDlg::Refresh() { ShowRows(); }

void SecureNotesListDlg::UpdateCountLabel() { m_count->SetLabel(Wx(m_model.CountLabel())); }

void SecureNotesListDlg::UpdateEmptyListImage() {
    const int picture = int(m_model.Picture());
    m_emptyPicture = picture;
    // One of the table, the icons and the picture is visible at a time. They share the sizer's
    // space, and Layout hands it to the one now shown.
    if (picture) m_picture->SetBitmap(EmptyListPicture(picture == 2));
    m_picture->Show(picture != 0);
    m_table->Show(picture == 0 && !m_iconView);
    m_icons->Show(picture == 0 && m_iconView);
    Layout();
}

void SecureNotesListDlg::OnSearchChanged() {
    m_model.SetSearch(Utf8(m_search->GetValue()));
    m_searchButton->SetBitmap(SearchButtonImage(m_model.SearchActive()));
    ShowRows();
}

// Clears the model itself as well as the box, so the result does not hang on a change command from
// the box.
void SecureNotesListDlg::ClearSearch() {
    m_search->SetValue(wxString());
    m_model.ClearSearch();
    m_searchButton->SetBitmap(SearchButtonImage(false));
    ShowRows();
}

void SecureNotesListDlg::AddNote() {
    if (RunNoteDialog(this, m_store, false, -1) != wxID_OK) return;
    m_store.Save();
    ShowRows();
}

void SecureNotesListDlg::EditSelectedNote() {
    std::vector<long> rows = SelectedRows();
    const SecureNotePtr note = rows.empty() ? nullptr : m_model.NoteAt(rows.front());
    if (!note) return;
    const int32_t id = note->id;
    // A note that left the store (deleted while a search still showed it) is not edited.
    if (!m_store.FindNote(id)) return;
    if (RunNoteDialog(this, m_store, true, id) != wxID_OK) return;
    m_store.Save();
    ShowRows();
}

void SecureNotesListDlg::DeleteSelectedNotes() {
    if (Platform::ShowPrompt("Are you sure you would like to delete the selected Notes?",
                             "Tresora 2", Platform::PromptIcon::Question,
                             Platform::PromptButtons::YesNo) != Platform::PromptAnswer::Yes)
        return;
    // The rows must be read before ShowRows, while they still match the displayed list.
    m_model.DeleteRows(SelectedRows());
    ShowRows();
    // Selection goes by row number, not by note. After row 1 is deleted, the old row 2 stands at
    // row 1 and could look selected, so the selection is cleared on every row.
    for (long row = 0; row < ListInView()->GetItemCount(); ++row)
        ListInView()->SetItemState(row, 0, wxLIST_STATE_SELECTED);
}

// A mode other than 1 means the table. Without refresh the choice is only recorded, and the
// visible list changes at the next ShowRows.
void SecureNotesListDlg::SetViewMode(int mode, bool refresh) {
    m_iconView = mode == 1;
    RegistrySettings::Instance().noteview = (unsigned long)(m_iconView ? 1 : 0);
    if (refresh) ShowRows();
}

void SecureNotesListDlg::SortNotes(bool ascending, int column) {
    if (!m_model.Sort(column, ascending)) return;
    m_table->ShowSortIndicator(column - 1, ascending);
    ShowRows();
}

}  // namespace Tresora::UI
