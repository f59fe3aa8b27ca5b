#pragma once
// The main window's status bar view: the file count and library size, the progress items
// (label, bar, Cancel button; a second label and bar for one file), and the zoom slider
// between its - and + buttons. It shows a BusyState: which fields are open and what they
// hold; the controls sit in their fields whatever the bar's size.
#include <wx/statusbr.h>

#include <functional>

#include "app/shell/BusyState.h"

class wxButton;
class wxGauge;
class wxSlider;

namespace Tresora::UI {

class MainStatusBarView : public wxStatusBar {
public:
    // The ids of the zoom buttons.
    static constexpr int kZoomOutId = 391;
    static constexpr int kZoomInId = 392;

    // onZoom: the zoom the - and + buttons set on the slider.
    MainStatusBarView(wxWindow* frame, wxWindowID id, long style, std::function<void(int zoom)> onZoom);

    wxGauge* TotalBar() const { return m_totalBar; }
    wxGauge* FileBar() const { return m_fileBar; }
    wxButton* CancelButton() const { return m_cancel; }
    wxSlider* ZoomSlider() const { return m_zoom; }

    // Opens and closes the fields as busy says, with its label and range, and redraws.
    void ShowBusyState(const Tresora::Shell::BusyState& busy);

protected:
    // A field whose text changed is repainted only while it has room: a field of width 0, or
    // the count's field when the open fields take more than the bar has, has a rectangle of
    // negative size, which the display refuses. Its text shows once it has room again.
    void DoUpdateStatusText(int field) override;

private:
    void PlaceControls();

    wxGauge* m_totalBar = nullptr;
    wxGauge* m_fileBar = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_zoomOut = nullptr;
    wxButton* m_zoomIn = nullptr;
    wxSlider* m_zoom = nullptr;
    bool m_laidOut = false;
};

}  // namespace Tresora::UI
