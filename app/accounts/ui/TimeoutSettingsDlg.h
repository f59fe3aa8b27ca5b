#pragma once
// The automatic logoff: on or off, and the minutes without input before the library locks.
#include <wx/dialog.h>

class wxCheckBox;
class wxSpinButton;
class wxTextCtrl;

namespace Tresora::UI {

class TimeoutSettingsDlg : public wxDialog {
public:
    explicit TimeoutSettingsDlg(wxWindow* parent);
    void OnSave();
    wxTextCtrl* MinutesField() const { return m_minutes; }
    wxCheckBox* TurnOffBox() const { return m_turnOff; }
    wxSpinButton* Spin() const { return m_spin; }

private:
    wxTextCtrl* m_minutes = nullptr;
    wxSpinButton* m_spin = nullptr;
    wxCheckBox* m_turnOff = nullptr;
};

// The time-out window, modal over parent (the application's top window when null).
void RunTimeoutSettings(wxWindow* parent = nullptr);

}  // namespace Tresora::UI
