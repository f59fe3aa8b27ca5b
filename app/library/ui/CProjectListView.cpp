/*
 * Shows the library's entries as a virtual list: no row text is stored, and each paint asks the
 * controller through ShownEntry for the row it draws. Column numbers tie the parts together, so
 * the table in the constructor, ColumnText, OnGetItemColumnImage and IsFixedColumn must change
 * together. An overlay picture with a caption sits on the row window and is chosen by
 * SetBackground. That call also fits two columns to the visible rows, so the row count and entries
 * should be in place before it.
 */
#include "app/library/ui/CProjectListView.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/settings.h>

#include "app/library/LibraryController.h"
#include "app/library/ui/ViewResources.h"
#include "platform/PathParts.h"

namespace Tresora::UI {

namespace {

// Ties a picture id to its image file and the caption drawn below it.
struct OverlayPicture {
    int id;
    const char* image;
    const char* caption;
};

constexpr OverlayPicture kPictures[] = {
    {PictureEmptyFolder, "empty-folder.png", "This folder is empty: add files or a folder."},
    {PictureFavourites, "empty-favourites.png", "No favourites yet: click the star of a file."},
    {PictureHome, "empty-home.png", "Your library is empty."},
    {PictureSearch, "empty-search.png", "No file matches the search."},
    {PictureCloudProviders, "empty-cloud-providers.png", "Your cloud folders are listed below."},
};

// The picture with its caption below it, on white.
wxBitmap OverlayBitmap(int picture) {
    // An id without a table entry falls out of the loop and gives the null bitmap, which
    // SetBackground turns into an overlay of size 0 by 0.
    for (const auto& p : kPictures) {
        if (p.id != picture) continue;
        wxBitmap image = LoadViewBitmap(p.image);
        wxMemoryDC measure;
        wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        measure.SetFont(font);
        wxSize text = measure.GetTextExtent(wxString::FromUTF8(p.caption));
        // A 120 by 100 image with a caption of 200 by 15 gives a bitmap of 208 by 127. The image
        // starts at x 44 and the caption at x 4, y 108, which leaves 8 pixels between them. When
        // the image fails to load, the caption is drawn alone.
        const int w = std::max(image.IsOk() ? image.GetWidth() : 0, text.x) + 8;
        const int h = (image.IsOk() ? image.GetHeight() : 0) + text.y + 12;
        wxBitmap out(w, h);
        wxMemoryDC dc(out);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (image.IsOk()) dc.DrawBitmap(image, (w - image.GetWidth()) / 2, 0, true);
        dc.SetFont(font);
        dc.SetTextForeground(wxColour(120, 120, 130));
        dc.DrawText(wxString::FromUTF8(p.caption), (w - text.x) / 2, h - text.y - 4);
        // The bitmap has to leave the drawing context before it is used elsewhere.
        dc.SelectObject(wxNullBitmap);
        return out;
    }
    return wxNullBitmap;
}

}  // namespace

CProjectListView::CProjectListView(wxWindow* parent, LibraryController& controller)
    : wxListCtrl(parent, IDC_LIST, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_SUNKEN),
      m_controller(controller) {
    SetBackgroundColour(*wxWHITE);
    // The order of loading sets the indices 0, 1 and 2 that OnGetItemColumnImage returns.
    // AssignImageList below passes ownership to the control, so nothing here deletes the list.
    auto* images = new wxImageList(16, 16, true, 3);
    for (const char* name : {"mark-favourite.png", "mark-not-favourite.png", "mark-encrypted.png"})
        images->Add(LoadViewBitmap(name));
    AssignImageList(images, wxIMAGE_LIST_SMALL);

    struct Column {
        const char* heading;
        int width;
    };
    const Column columns[] = {{"", kMarkColumnWidth}, {"Filename", 400}, {"", kMarkColumnWidth},
                              {"Type", 60},           {"Path", 300},     {"Relative Path", 0},
                              {"Parent", 0}};
    for (int i = 0; i < 7; ++i)
        AppendColumn(wxString::FromUTF8(columns[i].heading), wxLIST_FORMAT_LEFT, columns[i].width);
    // The third column has no heading text and shows the encrypted mark instead.
    wxListItem head;
    head.SetMask(wxLIST_MASK_IMAGE);
    head.SetImage(2);
    SetColumn(2, head);

    // The generic list control draws its rows and headings in child windows of its own, found here
    // by class name. Where they do not exist, the list itself stands in, so neither pointer is
    // null afterwards.
    for (wxWindow* child : GetChildren()) {
        const wxString name = child->GetClassInfo()->GetClassName();
        if (name == "wxListMainWindow") m_rows = child;
        if (name == "wxListHeaderWindow") m_header = child;
    }
    if (!m_rows) m_rows = this;
    if (!m_header) m_header = this;

    Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { OnColumnClick(e.GetColumn()); });
    // (A double click on a divider leaves the width as it is in this list.)
    Bind(wxEVT_LIST_COL_BEGIN_DRAG, [](wxListEvent& e) {
        if (IsFixedColumn(e.GetColumn())) e.Veto();
        else e.Skip();
    });
    m_rows->Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        m_rows->SetCursor(HandAt(e.GetPosition()) ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
        e.Skip();
    });
    // The event is skipped whatever OnListKey answers, so Tab still moves the focus after clearing
    // the selection.
    m_rows->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        OnListKey(e);
        e.Skip();
    });
    // As a child of the row window, the overlay is placed in that window's coordinates and does
    // not cover the headings.
    m_overlay = new wxStaticBitmap(m_rows, wxID_ANY, wxNullBitmap);
    m_overlay->SetBackgroundColour(*wxWHITE);
    m_overlay->Hide();
    m_rows->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        PlaceOverlay();
        e.Skip();
    });
}

wxString CProjectListView::OnGetItemText(long item, long column) const {
    // The hidden columns draw nothing (a zero-width column would still leak a pixel of text).
    if (GetColumnWidth(int(column)) == 0) return wxString();
    return ColumnText(item, column);
}

wxString CProjectListView::ColumnText(long item, long column) const {
    // A row without an entry is drawn blank rather than read.
    const auto* e = m_controller.ShownEntry(item);
    if (!e) return wxString();
    const CString& path = e->path;
    switch (column) {
        case 1: return wxString::FromUTF8(Platform::FileNameOf(path));
        case 2: return e->encrypted ? wxString() : wxString(".");
        case 3: return wxString::FromUTF8(e->typeName);
        case 4: return wxString::FromUTF8(Platform::FolderOf(path));
        case 5: return wxString::FromUTF8(e->name);
        case 6: return wxString::FromUTF8(e->folderKey);
        default: return wxString();
    }
}

int CProjectListView::OnGetItemImage(long item) const { return OnGetItemColumnImage(item, 0); }

int CProjectListView::OnGetItemColumnImage(long item, long column) const {
    const auto* e = m_controller.ShownEntry(item);
    if (!e) return -1;
    if (column == 0) return e->favourite ? 0 : 1;
    if (column == 2) return e->encrypted ? 2 : -1;
    return -1;
}

// Repeated clicks on one column alternate between ascending and descending, and a click on another
// column starts ascending. The sort indicator is the only memory of this, so it must be updated
// after each sort. A negative column means the click missed the columns.
void CProjectListView::OnColumnClick(int column) {
    if (column < 0) return;
    const bool sortedAscending = GetSortIndicator() == column && IsAscendingSortIndicator();
    const bool ascending = !sortedAscending;
    m_controller.SortList(ascending, column);
    ShowSortIndicator(column, ascending);
}

bool CProjectListView::IsFixedColumn(int column) {
    return column == 0 || column == 2 || column == 5 || column == 6;
}

bool CProjectListView::OnListKey(const wxKeyEvent& key) {
    const int code = key.GetKeyCode();
    // The modifiers must be Control alone, so Ctrl+Shift+A is not taken. Shift+Tab does count as
    // Tab below, since only Control is ruled out there.
    if (key.GetModifiers() == wxMOD_CONTROL && (code == 'A' || code == 'a')) {
        if (wxListCtrl::GetItemCount() > 0) SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        return true;
    }
    if ((code == WXK_TAB && !key.ControlDown()) ||
        (key.GetModifiers() == wxMOD_CONTROL && (code == 'I' || code == 'i'))) {
        if (GetSelectedItemCount() > 0) SetItemState(-1, 0, wxLIST_STATE_SELECTED);
        return true;
    }
    return false;
}

bool CProjectListView::HandAt(const wxPoint& point) const {
    int flags = 0;
    long row = const_cast<CProjectListView*>(this)->HitTest(point, flags);
    return row >= 0 && (flags & wxLIST_HITTEST_ONITEM) && ColumnAt(row, point.x) == 0;
}

// Walks the widths from the row's left edge, which turns negative when the list is scrolled
// sideways. With the edge at 0 and widths 24 and 400, x 23 is column 0 and x 24 is column 1. A
// column of width 0 can never match.
int CProjectListView::ColumnAt(long row, int x) const {
    wxRect rect;
    if (!const_cast<CProjectListView*>(this)->GetItemRect(row, rect)) return -1;
    int left = rect.x;
    for (int i = 0; i < GetColumnCount(); ++i) {
        int right = left + GetColumnWidth(i);
        if (x >= left && x < right) return i;
        left = right;
    }
    return -1;
}

void CProjectListView::SetRowCount(size_t count) {
    wxListCtrl::SetItemCount(long(count));
    // New entries may come with an unchanged count, so the rows are repainted in either case.
    Refresh();
}

std::vector<long> CProjectListView::SelectedRows() const {
    std::vector<long> rows;
    rows.reserve(size_t(GetSelectedItemCount()));
    for (long i = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(i);
    return rows;
}

// A row outside the list, such as -1, only clears the selection.
void CProjectListView::SelectOnly(long row) {
    if (GetSelectedItemCount() > 0) SetItemState(-1, 0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    if (row >= 0 && row < wxListCtrl::GetItemCount())
        SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void CProjectListView::FreezeRows(bool freeze) {
    if (freeze)
        wxListCtrl::Freeze();
    else if (IsFrozen())
        wxListCtrl::Thaw();
}

void CProjectListView::SetBackground(int picture, bool gridLines) {
    long style = GetWindowStyleFlag();
    long wanted = gridLines ? (style | wxLC_HRULES | wxLC_VRULES)
                            : (style & ~long(wxLC_HRULES | wxLC_VRULES));
    if (wanted != style) SetWindowStyleFlag(wanted);
    // The bitmap is built again only when the picture changes.
    if (picture != m_picture) {
        m_picture = picture;
        wxBitmap bitmap = OverlayBitmap(picture);
        m_overlay->SetBitmap(bitmap.IsOk() ? bitmap : wxNullBitmap);
        m_overlay->SetSize(bitmap.IsOk() ? bitmap.GetSize() : wxSize(0, 0));
    }
    // Showing comes before placing because PlaceOverlay does nothing for a hidden overlay.
    m_overlay->Show(m_picture != PictureNone);
    PlaceOverlay();
    FitColumn(1);
    FitColumn(3);
    Refresh();
}

void CProjectListView::FitColumn(int column) {
    // The heading and the rows on screen: measuring every row of a large folder would not
    // stay instant.
    wxClientDC dc(m_rows);
    dc.SetFont(GetFont());
    wxListItem head;
    head.SetMask(wxLIST_MASK_TEXT);
    GetColumn(column, head);
    int width = dc.GetTextExtent(head.GetText()).x;
    const long first = std::max(0L, GetTopItem());
    // One row beyond the full page covers a partly visible last row: with top row 100 and 30 to a
    // page, rows 100 to 130 are measured. An empty list is fitted to its heading alone.
    const long last = std::min(long(wxListCtrl::GetItemCount()), first + GetCountPerPage() + 1);
    for (long row = first; row < last; ++row)
        width = std::max(width, dc.GetTextExtent(ColumnText(row, column)).x);
    SetColumnWidth(column, width + 16);
}

void CProjectListView::PlaceOverlay() {
    if (!m_overlay || !m_overlay->IsShown()) return;
    wxSize area = m_rows->GetClientSize();
    wxSize pic = m_overlay->GetSize();
    // Centres the picture at 40 percent of the width, 10 percent down. In an area of 800 by 600, a
    // picture 208 wide goes to x 216, y 60; in a narrow area x stops at 0.
    m_overlay->Move(std::max(0, area.x * 40 / 100 - pic.x / 2), area.y * 10 / 100);
}

}  // namespace Tresora::UI
