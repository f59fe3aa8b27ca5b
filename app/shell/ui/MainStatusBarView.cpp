/*
 * Creates the status bar's gauges, buttons and zoom slider as child windows and keeps them over
 * the bar's fields. ShowBusyState turns a BusyState into field widths, text and visibility, then
 * PlaceControls moves the controls onto their fields' rectangles; a size event runs PlaceControls
 * again. The - and + buttons move the slider and hand its new value to the onZoom callback.
 */
#include "app/shell/ui/MainStatusBarView.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/slider.h>

#include <algorithm>

#include "app/shell/CommandIds.h"
#include "app/shell/ui/CMainFrame.h"
#include "core/settings/RegistrySettings.h"

using Tresora::Shell::BusyState;
using Tresora::Shell::CommandId;

namespace Tresora::UI {

MainStatusBarView::MainStatusBarView(wxWindow* frame, wxWindowID id, long style,
                                     std::function<void(int zoom)> onZoom)
    : wxStatusBar(frame, id, style) {
    SetMinHeight(FromDIP(28));
    m_totalBar = new wxGauge(this, CommandId(324), BusyState::kRange);
    m_fileBar = new wxGauge(this, CommandId(360), 100);
    m_cancel = new wxButton(this, CommandId(32788), "Cancel", wxDefaultPosition, wxDefaultSize,
                            wxBORDER_NONE | wxBU_EXACTFIT);
    m_zoomOut = new wxButton(this, kZoomOutId, "-", wxDefaultPosition, wxDefaultSize,
                             wxBORDER_NONE | wxBU_EXACTFIT);
    m_zoomIn = new wxButton(this, kZoomInId, "+", wxDefaultPosition, wxDefaultSize,
                            wxBORDER_NONE | wxBU_EXACTFIT);
    const int zoom = int(RegistrySettings::Instance().zoom.read());
    // A stored zoom outside the slider's range is brought to the nearest end: 9 becomes 4.
    m_zoom = new wxSlider(this, CommandId(60154), std::clamp(zoom, -4, 4), -4, 4);
    m_zoom->SetToolTip("Zoom");
    m_zoom->SetLineSize(1);
    // Setting the slider from code sends no slider event, so onZoom is called here. At the end of
    // the range it is called too: at -4 it gets -4 again.
    m_zoomOut->Bind(wxEVT_BUTTON, [this, onZoom](wxCommandEvent&) {
        m_zoom->SetValue(std::max(m_zoom->GetMin(), m_zoom->GetValue() - 1));
        onZoom(m_zoom->GetValue());
    });
    m_zoomIn->Bind(wxEVT_BUTTON, [this, onZoom](wxCommandEvent&) {
        m_zoom->SetValue(std::min(m_zoom->GetMax(), m_zoom->GetValue() + 1));
        onZoom(m_zoom->GetValue());
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        PlaceControls();
        event.Skip();
    });
    m_fileBar->Hide();
}

void MainStatusBarView::ShowBusyState(const BusyState& busy) {
    using F = CMainFrame::Field;
    // The -1 gives the first field whatever the fixed widths leave over; a field at 0 is closed.
    int widths[F::kFieldTotal] = {-1, FromDIP(160), 0, 0, 0, 0, 0, FromDIP(180)};
    // Fields that a progress item has opened keep their width (hidden at first).
    if (m_laidOut)
        for (int f : {F::kFieldFileLabel, F::kFieldFileBar}) widths[f] = GetStatusWidth(f);
    m_laidOut = true;
    widths[F::kFieldTotalLabel] = busy.IsLabelShown() ? FromDIP(240) : 0;
    widths[F::kFieldTotalBar] = busy.IsBarShown() ? FromDIP(210) : 0;
    widths[F::kFieldCancel] = busy.IsCancelShown() ? FromDIP(70) : 0;
    SetStatusWidths(F::kFieldTotal, widths);
    // The text comes after the widths, because DoUpdateStatusText skips a field that has no room
    // yet.
    SetStatusText(busy.IsLabelShown() ? wxString::FromUTF8(busy.GetLabel()) : wxString(),
                  F::kFieldTotalLabel);
    m_totalBar->Show(busy.IsBarShown());
    m_cancel->Show(busy.IsCancelShown());
    if (busy.IsBarShown()) m_totalBar->SetRange(busy.GetRangeUpper());
    PlaceControls();
    Refresh();
    // Paints at once instead of waiting for the event loop to get to it.
    Update();
}

void MainStatusBarView::DoUpdateStatusText(int field) {
    wxRect r;
    if (GetFieldRect(field, r) && r.width > 0 && r.height > 0)
        wxStatusBar::DoUpdateStatusText(field);
}

void MainStatusBarView::PlaceControls() {
    using F = CMainFrame::Field;
    wxRect r;
    // A hidden field has no width: its control keeps its last place and stays hidden.
    auto place = [&](int field, wxWindow* control) {
        // Deflate takes a pixel off each side, so a field 2 pixels wide would leave nothing for
        // its control.
        if (GetFieldRect(field, r) && r.width > 2 && r.height > 2) control->SetSize(r.Deflate(1));
    };
    place(F::kFieldTotalBar, m_totalBar);
    place(F::kFieldFileBar, m_fileBar);
    place(F::kFieldCancel, m_cancel);
    if (GetFieldRect(F::kFieldZoom, r)) {
        // In a field 180 wide and 24 high, at a scale of 1, each button is 22 wide and the slider
        // gets the 136 between them.
        const int button = std::min(r.height, FromDIP(22));
        m_zoomOut->SetSize(r.x, r.y, button, r.height);
        m_zoomIn->SetSize(r.GetRight() - button + 1, r.y, button, r.height);
        m_zoom->SetSize(r.x + button, r.y, std::max(r.width - 2 * button, 10), r.height);
    }
}

}  // namespace Tresora::UI
