#pragma once
// The library view's file list: a virtual report list (id 325) whose rows the controller's
// shown entries give on demand, so any number of rows shows by setting the row count alone.
#include <wx/listctrl.h>
#include <wx/statbmp.h>

#include "app/library/ListHost.h"

namespace Tresora::UI {

class LibraryController;

class CProjectListView : public wxListCtrl, public ListHost {
public:
    enum { IDC_LIST = 325 };
    // Column widths of the narrow image columns.
    static constexpr int kMarkColumnWidth = 24;

    CProjectListView(wxWindow* parent, LibraryController& controller);

    // The window that draws the rows and gets their mouse input.
    wxWindow* RowWindow() const { return m_rows; }
    // The column under x (row window coordinates) of a row, from the column widths; -1 when
    // none.
    int ColumnAt(long row, int x) const;

    // ListHost
    size_t RowCount() const override { return size_t(wxListCtrl::GetItemCount()); }
    void SetRowCount(size_t count) override;
    std::vector<long> SelectedRows() const override;
    size_t SelectedRowCount() const override { return size_t(GetSelectedItemCount()); }
    void SelectOnly(long row) override;
    void FreezeRows(bool freeze) override;
    void RefreshRows() override { Refresh(); }
    void SetBackground(int picture, bool gridLines) override;

    int ShownPicture() const { return m_picture; }
    // The text of a row's column as the shown entry gives it: 1 the file name, 2 "." for a
    // file that is not encrypted, 3 the type, 4 the folder, 5 the library name, 6 the key.
    wxString ColumnText(long item, long column) const;
    // The image of a row's column: 0 favourite or 1 not (column 0), 2 encrypted (column 2).
    int ColumnImage(long item, long column) const { return OnGetItemColumnImage(item, column); }

    // A click on a column heading: ascending unless the column is sorted ascending already;
    // the view sorts its rows and the heading shows the direction.
    void OnColumnClick(int column);
    // The narrow mark columns and the hidden ones keep their width.
    static bool IsFixedColumn(int column);
    // The keys the list answers itself: Ctrl+A selects every row; Tab and Ctrl+I clear the
    // selection before the focus moves on. False when the key is not one of them.
    bool OnListKey(const wxKeyEvent& key);
    // Whether the pointer at point (row window coordinates) shows the hand: over column 0 of
    // a row.
    bool HandAt(const wxPoint& point) const;
    // The header window of the columns (the list itself when there is none of its own).
    wxWindow* HeaderWindow() const { return m_header; }

protected:
    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemImage(long item) const override;
    int OnGetItemColumnImage(long item, long column) const override;

private:
    void PlaceOverlay();
    void FitColumn(int column);

    LibraryController& m_controller;
    wxWindow* m_rows = nullptr;
    wxWindow* m_header = nullptr;
    wxStaticBitmap* m_overlay = nullptr;
    int m_picture = 0;
};

}  // namespace Tresora::UI
