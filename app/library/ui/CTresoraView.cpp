/*
 * Lays out the header, file list and notes panel, and turns mouse, key and timer events into calls
 * on the controller. While the controller is busy, the handlers on the list swallow clicks and
 * keys. A row drag runs from BeginRowDrag, which captures the mouse, through DragMoveTo to DropAt,
 * with m_dragging marking that it is under way. The drop site may be absent, so each use of it is
 * guarded.
 */
#include "app/library/ui/CTresoraView.h"

#include <wx/image.h>
#include <wx/utils.h>

#include "app/library/ui/ViewResources.h"

namespace Tresora::UI {

CTresoraView::CTresoraView(wxWindow* parent, LibraryController& controller)
    : wxPanel(parent, wxID_ANY), m_controller(controller), m_noticeTimer(this, IDT_NOTICE) {
    SetBackgroundColour(*wxWHITE);
    m_headerSlot = new wxPanel(this, wxID_ANY, wxPoint(0, 0), wxSize(-1, kHeaderHeight));
    m_headerSlot->SetBackgroundColour(wxColour(76, 96, 0));
    m_list = new CProjectListView(this, controller);
    m_notesSlot = new wxPanel(this, wxID_ANY);
    m_notesSlot->Hide();
    // The header bar is built inside m_headerSlot, so the slot has to exist first.
    m_header = std::make_unique<LibraryHeaderBar>(
        controller.Model(), m_headerSlot, [this] { m_controller.OnSearchChanged(); },
        [this] { m_controller.OnSearchButton(); });
    m_header->SetFileCount(0, 0);

    Bind(wxEVT_SIZE, &CTresoraView::OnSize, this);
    m_list->Bind(wxEVT_LIST_KEY_DOWN, &CTresoraView::OnListKeyDown, this);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        if (!m_controller.IsBusy()) m_controller.OnListDblClk();
    });
    m_list->Bind(wxEVT_LIST_BEGIN_DRAG, [this](wxListEvent&) { BeginRowDrag(); });
    wxWindow* rows = m_list->RowWindow();
    rows->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        // While busy the list takes no clicks at all, so the selection cannot change either.
        if (m_controller.IsBusy()) return;
        // The list handles the click only after this handler returns, so a click on the star
        // toggles it first and then selects the row as usual.
        ClickAt(e.GetPosition());
        e.Skip();
    });
    for (auto type : {wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN})
        rows->Bind(type, [this](wxMouseEvent& e) {
            if (!m_controller.IsBusy()) e.Skip();
        });
    // wxWidgets runs the handler bound last first, so this one precedes the list's own key
    // handler. Not skipping while busy therefore also stops Ctrl+A and Tab from changing the
    // selection.
    rows->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
        if (!m_controller.IsBusy()) e.Skip();
    });
    rows->Bind(wxEVT_SET_CURSOR, [this](wxSetCursorEvent& e) {
        if (m_controller.IsBusy())
            e.SetCursor(wxCursor(wxCURSOR_WAIT));
        else
            e.Skip();
    });
    // These two handlers sit on the panel, not the row window, because the panel holds the capture
    // during a drag.
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
        if (m_dragging) DragMoveTo(ClientToScreen(e.GetPosition()));
        e.Skip();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        if (m_dragging) DropAt(ClientToScreen(e.GetPosition()));
        e.Skip();
    });
    // The capture is already gone here and must not be released again. The drag ends without a
    // drop.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        m_dragging = false;
        SetCursor(wxNullCursor);
        if (m_dropSite) m_dropSite->MarkTarget(nullptr);
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_controller.OnNoticeTimer(); }, IDT_NOTICE);
    m_noticeTimer.StartOnce(10000);
}

CTresoraView::~CTresoraView() {
    m_noticeTimer.Stop();
    // A window must not be destroyed while it still holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
}

void CTresoraView::OnSize(wxSizeEvent& event) {
    wxSize size = GetClientSize();
    m_headerSlot->SetSize(0, 0, size.x, kHeaderHeight);
    // The height is kept from going negative when the window is lower than the header.
    m_list->SetSize(0, kHeaderHeight, size.x, std::max(0, size.y - kHeaderHeight));
    m_notesSlot->SetSize(0, 0, size.x, size.y);
    event.Skip();
}

void CTresoraView::OnListKeyDown(wxListEvent& event) {
    if (m_controller.IsBusy()) return;
    if (event.GetKeyCode() == WXK_DELETE)
        m_controller.RemoveSelectedFiles();
    else
        event.Skip();
}

void CTresoraView::ClickAt(const wxPoint& point) {
    int flags = 0;
    long row = m_list->HitTest(point, flags);
    if (row < 0 || !(flags & wxLIST_HITTEST_ONITEM)) return;
    // The point is in row window coordinates, as ColumnAt expects.
    if (m_list->ColumnAt(row, point.x) == 0) m_controller.ToggleFavourite(row);
}

wxCursor CTresoraView::DragCursor() const {
    // The drag picture rides on the cursor: one page or a stack.
    wxImage picture = LoadViewBitmap(m_controller.DraggedFiles().size() == 1 ? "drag-one.png"
                                                                             : "drag-many.png")
                          .ConvertToImage();
    if (!picture.IsOk()) return wxCursor(wxCURSOR_HAND);
    // The hotspot options must be set before the cursor is made from the image.
    picture.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 8);
    picture.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 8);
    return wxCursor(picture);
}

void CTresoraView::BeginRowDrag() {
    // The flag is tested first, so a second begin event during a drag does not reach the
    // controller. DragCursor reads the dragged files, so it is called only once BeginDrag has
    // agreed.
    if (m_dragging || !m_controller.BeginDrag()) return;
    m_dragging = true;
    CaptureMouse();
    SetCursor(DragCursor());
}

void CTresoraView::DragMoveTo(const wxPoint& screenPoint) {
    if (!m_dropSite) return;
    if (m_dropSite->Contains(screenPoint)) {
        m_dropSite->MarkTarget(&screenPoint);
    } else {
        m_dropSite->MarkTarget(nullptr);
        // Outside the drop site no folder stays marked and the cursor shows that a drop is
        // refused.
        SetCursor(wxCursor(wxCURSOR_NO_ENTRY));
        return;
    }
    CString key;
    bool cloud = false;
    if (!m_dropSite->FolderAt(screenPoint, key, cloud)) return;
    SetCursor(DragCursor());
}

void CTresoraView::DropAt(const wxPoint& screenPoint) {
    // The drag state and the capture are given up before the controller acts, so the mouse is free
    // whatever the drop leads to.
    m_dragging = false;
    if (HasCapture()) ReleaseMouse();
    SetCursor(wxNullCursor);
    CString key;
    bool cloud = false;
    bool overNode = m_dropSite && m_dropSite->FolderAt(screenPoint, key, cloud);
    if (m_dropSite) m_dropSite->MarkTarget(nullptr);
    // Called even when the pointer is over no folder, with overNode false and an empty key if
    // there is no drop site.
    m_controller.DropOnFolder(key, cloud, overNode);
}

}  // namespace Tresora::UI
