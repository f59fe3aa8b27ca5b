#pragma once
// The notes panel of the main window: the store's notes as a table (title, category) or as
// large category icons, a search over the titles, sorting by a column click, and adding,
// editing and deleting notes through the note dialog, the store saved after each change.
// Its rows are always the displayed list of its NotesListModel (app/notes/NotesListModel.h),
// which holds the search, the counts, the sorting and the deletion.
#include <wx/listctrl.h>
#include <wx/panel.h>

#include <functional>
#include <vector>

#include "app/notes/NotesListModel.h"
#include "app/notes/SecureNotesStore.h"

class CDimEditCtrlLight;
class wxBitmapButton;
class wxStaticBitmap;
class wxStaticText;

namespace Tresora::UI {

class SecureNotesListDlg : public wxPanel {
public:
    SecureNotesListDlg(wxWindow* parent, SecureNotesStore& store);
    ~SecureNotesListDlg() override;

    void AddNote();
    void EditSelectedNote();
    void DeleteSelectedNotes();
    // 0 table, 1 icons; kept in the setting "noteview".
    void SetViewMode(int mode, bool refresh);
    int GetViewMode() const { return m_iconView ? 1 : 0; }
    // Sorts all notes by column 1 (title) or 2 (category).
    void SortNotes(bool ascending, int column);
    void ClearSearch();
    // Shows the store's notes again (after the owner opened the store).
    void Refresh();
    void UpdateEmptyListImage();

    // The displayed notes, row by row.
    const std::vector<SecureNotePtr>& DisplayedNotes() const;
    // Selected rows of the list in view, ascending.
    std::vector<long> SelectedRows() const;
    wxListCtrl* GetTable() const;
    wxListCtrl* GetIcons() const { return m_icons; }
    CDimEditCtrlLight* GetSearchBox() const { return m_search; }
    wxBitmapButton* GetSearchButton() const { return m_searchButton; }
    wxStaticText* GetCountLabel() const { return m_count; }
    // Whether the empty-list picture shows, and which: 0 none, 1 no notes, 2 nothing found.
    int EmptyPicture() const { return m_emptyPicture; }

    // Runs the note dialog (tests replace it); returns the dialog's result.
    using NoteDialogRunner = std::function<int(wxWindow* parent, SecureNotesStore& store,
                                               bool editing, int32_t id)>;
    static NoteDialogRunner SetNoteDialogRunner(NoteDialogRunner runner);

private:
    class Table;
    void OnSearchChanged();
    void ShowRows();
    void UpdateCountLabel();
    wxListCtrl* ListInView() const;

    SecureNotesStore& m_store;
    NotesListModel m_model;
    bool m_iconView = true;
    int m_emptyPicture = 0;
    CDimEditCtrlLight* m_search = nullptr;
    wxBitmapButton* m_searchButton = nullptr;
    wxStaticText* m_count = nullptr;
    Table* m_table = nullptr;
    wxListCtrl* m_icons = nullptr;
    wxStaticBitmap* m_picture = nullptr;
    wxImageList* m_iconImages = nullptr;
};

}  // namespace Tresora::UI
