/*
 * Overrides the core bar's text with a stored caption, skipping the repaint before the native
 * window exists.
 */
#include "extractor/ui/CTextProgressCtrl.h"

void CTextProgressCtrl::SetLabel(const wxString& label) {
    if (label == m_caption) return;
    m_caption = label;
    if (GetHandle()) Refresh();
}

wxString CTextProgressCtrl::GetDisplayText() const {
    return m_caption.empty() ? Tresora::UI::CTextProgressCtrl::GetDisplayText() : m_caption;
}
