#pragma once
// The library view's window: the header bar slot along the top, the file list below it and
// the notes slot in its place while notes are shown. It draws what the LibraryController says
// and forwards what the user does; while the controller is busy, clicks, keys and drags on
// the list are ignored.
#include <wx/panel.h>
#include <wx/timer.h>

#include <memory>

#include "app/library/LibraryController.h"
#include "app/library/ui/CProjectListView.h"
#include "app/library/ui/FolderDropSite.h"
#include "app/library/ui/LibraryHeaderBar.h"

namespace Tresora::UI {

class CTresoraView : public wxPanel {
public:
    enum { IDT_NOTICE = 1 };
    static constexpr int kHeaderHeight = 37;

    CTresoraView(wxWindow* parent, LibraryController& controller);
    ~CTresoraView() override;

    CProjectListView& List() { return *m_list; }
    LibraryHeaderBar& Header() { return *m_header; }
    wxPanel* HeaderSlot() { return m_headerSlot; }
    wxPanel* NotesSlot() { return m_notesSlot; }
    // The library tree that takes dropped rows (not owned; null: rows drop nowhere).
    void SetDropSite(FolderDropSite* site) { m_dropSite = site; }
    bool Dragging() const { return m_dragging; }

    // A click at point (row window coordinates): the favourite mark when it lies in column 0.
    void ClickAt(const wxPoint& point);
    // The drag steps, for the list's events and for tests.
    void BeginRowDrag();
    void DragMoveTo(const wxPoint& screenPoint);
    void DropAt(const wxPoint& screenPoint);

private:
    void OnSize(wxSizeEvent& event);
    void OnListKeyDown(wxListEvent& event);
    wxCursor DragCursor() const;

    LibraryController& m_controller;
    wxPanel* m_headerSlot;
    wxPanel* m_notesSlot;
    CProjectListView* m_list;
    std::unique_ptr<LibraryHeaderBar> m_header;
    wxTimer m_noticeTimer;
    FolderDropSite* m_dropSite = nullptr;
    bool m_dragging = false;
};

}  // namespace Tresora::UI
