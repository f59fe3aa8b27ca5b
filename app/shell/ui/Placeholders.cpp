/*
 * Both constructors only create the panel and paint it white; the pane also starts at 200 by 200.
 */
#include "app/shell/ui/Placeholders.h"

namespace Tresora::UI {

PlaceholderView::PlaceholderView(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
    SetBackgroundColour(*wxWHITE);
}

PlaceholderPane::PlaceholderPane(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(200, 200)) {
    SetBackgroundColour(*wxWHITE);
}

}  // namespace Tresora::UI
