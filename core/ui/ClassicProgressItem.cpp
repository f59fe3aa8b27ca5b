/*
 * Forwards progress calls to a text progress bar, and visibility and text to a label as well;
 * position, range and step live in the bar, so this adapter has no state to keep in step.
 */
#include "core/ui/ClassicProgressItem.h"

#include <wx/stattext.h>

#include "core/ui/CTextProgressCtrl.h"

namespace Tresora::UI {

ClassicProgressItem::ClassicProgressItem(CTextProgressCtrl* textProgress, wxStaticText& label)
    : m_textProgress(textProgress), m_label(&label) {}

void ClassicProgressItem::StepIt() { m_textProgress->StepIt(); }

void ClassicProgressItem::Show(int show) {
    m_textProgress->Show(show != 0);
    m_label->Show(show != 0);
}

// The previous position that the bar returns is dropped here.
void ClassicProgressItem::SetPos(int pos) { m_textProgress->SetPos(pos); }

void ClassicProgressItem::SetRange(int lower, int upper) { m_textProgress->SetRange(lower, upper); }

void ClassicProgressItem::SetStep(int step) { m_textProgress->SetStep(step); }

void ClassicProgressItem::SetLabelText(CString text) {
    m_label->SetLabelText(wxString::FromUTF8(text));
}

int ClassicProgressItem::GetPos() { return m_textProgress->GetPos(); }

}  // namespace Tresora::UI
