#pragma once
// A progress item over the main window's status bar: a gauge placed in one field and the
// label text in another.
#include "core/progress/ProgressItem.h"

class wxGauge;
class wxStatusBar;
class wxSizeEvent;

namespace Tresora::UI {

class RibbonProgressItem : public ProgressItem {
public:
    // The widths the two fields get while shown; a field that has width 0 when the item is
    // made gets these.
    static constexpr int kBarFieldWidth = 160;
    static constexpr int kLabelFieldWidth = 280;

    // Nothing is owned. The gauge is a child of the status bar; barField is the field it
    // sits in, labelField the field that shows the label text. Both fields keep their width
    // while the item lives, except while hidden (width 0).
    RibbonProgressItem(wxGauge* bar, wxStatusBar* statusBar, int barField, int labelField);
    ~RibbonProgressItem() override;

    // Moves the bar one position on, whatever step was set.
    void StepIt() override;
    // Shows (1) or hides (0) the bar and the label field, and lays the status bar out at once.
    void Show(int show) override;
    void SetPos(int pos) override;
    void SetRange(int lower, int upper) override;
    // Does nothing: the bar always steps by one.
    void SetStep(int step) override;
    void SetLabelText(CString text) override;

    int GetPos() const { return m_pos; }
    bool IsShown() const { return m_shown; }

private:
    void Place();
    void Redraw();
    void OnStatusBarSize(wxSizeEvent& event);

    wxGauge* m_bar;
    wxStatusBar* m_statusBar;
    int m_barField;
    int m_labelField;
    int m_barWidth;
    int m_labelWidth;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    bool m_shown;
};

}  // namespace Tresora::UI
