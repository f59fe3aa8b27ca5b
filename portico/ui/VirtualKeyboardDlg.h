#pragma once
// The on-screen keyboard: 47 character keys of a US keyboard, two Shift keys and a space bar
// that type into a field, with a strength bar and a show-password box.
#include <array>

#include "platform/CString.h"
#include "portico/ui/DialogCommon.h"

class CDimEditCtrl;
class CXGradientZoneBar;
class wxCheckBox;
class wxStaticText;

namespace Tresora::UI {

class VirtualKeyboardDlg : public PorticoDialog {
public:
    // x, y: the window's top-left corner on the screen (kept inside the display's client
    // area); both -1 centre it. limitToResultBuffer: OK refuses a text over 511 bytes (the
    // exported function's buffer).
    VirtualKeyboardDlg(wxWindow* parent, const CString& initial, int x, int y,
                       bool limitToResultBuffer);

    // The text taken by OK.
    const Tresora::Platform::Secret& GetResult() const { return m_text; }
    bool IsShifted() const { return m_shift; }
    CDimEditCtrl* GetEdit() const { return m_edit; }
    CXGradientZoneBar* GetBar() const { return m_bar; }

private:
    void SetKeyCaptions();
    void OnKey(int index);
    void OnShift();
    void OnSpace();
    void OnShowPassword();
    void OnTextUpdate();
    void OnOk();

    CDimEditCtrl* m_edit = nullptr;
    CXGradientZoneBar* m_bar = nullptr;
    wxCheckBox* m_showCheck = nullptr;
    wxStaticText* m_level = nullptr;
    std::array<wxButton*, 47> m_keys{};
    Tresora::Platform::Secret m_text;
    bool m_shift = false;
    bool m_showPassword = false;
    bool m_limit = false;
};

}  // namespace Tresora::UI
