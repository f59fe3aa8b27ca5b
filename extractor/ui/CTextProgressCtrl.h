#pragma once
// The Extractor's progress bar: the core's text progress bar without its animation, keeping
// a caption that, while set, is shown in place of the percentage.
#include "core/ui/CTextProgressCtrl.h"

class CTextProgressCtrl : public Tresora::UI::CTextProgressCtrl {
public:
    using Tresora::UI::CTextProgressCtrl::CTextProgressCtrl;

    // Stores the caption and repaints when it changed; an empty caption shows the percentage.
    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_caption; }
    wxString GetDisplayText() const override;

private:
    // No animation here.
    using Tresora::UI::CTextProgressCtrl::StartAnimation;
    using Tresora::UI::CTextProgressCtrl::StopAnimation;

    wxString m_caption;
};
