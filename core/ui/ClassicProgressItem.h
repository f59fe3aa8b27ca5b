#pragma once
// A progress item over a dialog's text progress bar and its label.
#include "core/progress/ProgressItem.h"

class wxStaticText;

namespace Tresora::UI {

class CTextProgressCtrl;

class ClassicProgressItem : public ProgressItem {
public:
    // Neither the control nor the label is owned; both must outlive the item.
    ClassicProgressItem(CTextProgressCtrl* textProgress, wxStaticText& label);

    void StepIt() override;
    // Shows (1) or hides (0) the bar and the label.
    void Show(int show) override;
    void SetPos(int pos) override;
    void SetRange(int lower, int upper) override;
    void SetStep(int step) override;
    // The label shows the text as it is (an '&' in a file name is no mnemonic).
    void SetLabelText(CString text) override;
    virtual int GetPos();

private:
    CTextProgressCtrl* m_textProgress;
    wxStaticText* m_label;
};

}  // namespace Tresora::UI
