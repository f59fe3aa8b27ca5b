#pragma once
// The progress sink of every long operation. The file engine, the cipher modes, the shredder
// and the batch operations report through it without knowing whether a dialog's bar, the main
// window's status bar or nothing at all shows the progress.
#include "platform/CString.h"

namespace Tresora::UI {

class ProgressItem {
public:
    virtual ~ProgressItem() = default;
    virtual void StepIt() = 0;
    virtual void Show(int show) = 0;  // 1 shows, 0 hides
    virtual void SetPos(int pos) = 0;
    virtual void SetRange(int lower, int upper) = 0;
    virtual void SetStep(int step) = 0;
    virtual void SetLabelText(CString text) = 0;
};

}  // namespace Tresora::UI
