/*
 * Drives a gauge and a label held in two fields of a status bar, mapping the item's range onto the
 * gauge's, which starts at 0. Show changes the fields' widths and then places the gauge, and a
 * bound size handler places it again when the bar is resized.
 */
#include "core/ui/RibbonProgressItem.h"

#include <wx/gauge.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <vector>

namespace Tresora::UI {

RibbonProgressItem::RibbonProgressItem(wxGauge* bar, wxStatusBar* statusBar, int barField,
                                       int labelField)
    : m_bar(bar), m_statusBar(statusBar), m_barField(barField), m_labelField(labelField) {
    int barWidth = m_statusBar->GetStatusWidth(barField);
    int labelWidth = m_statusBar->GetStatusWidth(labelField);
    // Only 0, a hidden field, is replaced. A negative width, wx's mark for a field of variable
    // width, is kept as it is.
    m_barWidth = barWidth != 0 ? barWidth : kBarFieldWidth;
    m_labelWidth = labelWidth != 0 ? labelWidth : kLabelFieldWidth;
    m_shown = m_bar->IsShown() && barWidth != 0;
    m_statusBar->Bind(wxEVT_SIZE, &RibbonProgressItem::OnStatusBarSize, this);
    int range = m_bar->GetRange();
    m_upper = range > 0 ? range : 100;
    m_pos = m_bar->GetValue();
}

RibbonProgressItem::~RibbonProgressItem() {
    // The handler is bound to this object, so a size event arriving after its end would call into
    // freed memory.
    m_statusBar->Unbind(wxEVT_SIZE, &RibbonProgressItem::OnStatusBarSize, this);
}

void RibbonProgressItem::StepIt() { SetPos(m_pos + 1); }

void RibbonProgressItem::Show(int show) {
    m_shown = show != 0;
    // SetStatusWidths replaces the widths of all fields, so the present ones are read first and
    // two of them changed.
    std::vector<int> widths(m_statusBar->GetFieldsCount());
    for (size_t i = 0; i < widths.size(); ++i) widths[i] = m_statusBar->GetStatusWidth(int(i));
    widths[m_barField] = m_shown ? m_barWidth : 0;
    widths[m_labelField] = m_shown ? m_labelWidth : 0;
    m_statusBar->SetStatusWidths(int(widths.size()), widths.data());
    m_bar->Show(m_shown);
    Place();
    m_statusBar->Refresh();
    m_statusBar->Update();
}

void RibbonProgressItem::SetPos(int pos) {
    m_pos = pos;
    // The gauge holds 0 to its range; a position outside the item's range is shown at the
    // nearest end.
    int range = std::max(m_upper - m_lower, 1);
    // Widened before subtracting, so that the difference cannot overflow an int. With a range of
    // 10 to 60, position 35 gives 25 of 50, and 70 is held at 50.
    long long value = (long long)pos - m_lower;
    m_bar->SetValue(int(std::clamp<long long>(value, 0, range)));
    Redraw();
}

void RibbonProgressItem::SetRange(int lower, int upper) {
    m_lower = lower;
    m_upper = upper;
    m_bar->SetRange(std::max(upper - lower, 1));
}

void RibbonProgressItem::SetStep(int) {}

void RibbonProgressItem::SetLabelText(CString text) {
    m_statusBar->SetStatusText(wxString::FromUTF8(text), m_labelField);
    m_statusBar->Refresh();
    m_statusBar->Update();
}

void RibbonProgressItem::Place() {
    wxRect r;
    if (m_statusBar->GetFieldRect(m_barField, r)) m_bar->SetSize(r.Deflate(1));
}

void RibbonProgressItem::Redraw() {
    m_bar->Refresh();
    m_bar->Update();
}

void RibbonProgressItem::OnStatusBarSize(wxSizeEvent& event) {
    Place();
    event.Skip();
}

}  // namespace Tresora::UI
