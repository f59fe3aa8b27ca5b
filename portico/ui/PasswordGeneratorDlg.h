#pragma once
// The random password generator: a password of a chosen length from chosen character
// classes, shown in an editable field, copied to the clipboard on request.
#include <array>

#include "platform/CString.h"
#include "portico/PasswordGenerator.h"
#include "portico/ui/DialogCommon.h"

class wxCheckBox;
class wxSpinButton;
class wxTextCtrl;

namespace Tresora::UI {

class PasswordGeneratorDlg : public PorticoDialog {
public:
    // source: where the randomness comes from (tests); empty for the kernel's.
    PasswordGeneratorDlg(wxWindow* parent, bool closeMode, RandomSource source = RandomSource());

    const Tresora::Platform::Secret& GetPassword() const { return m_password; }
    wxTextCtrl* LengthEdit() const { return m_length; }
    wxTextCtrl* PasswordField() const { return m_field; }
    wxSpinButton* Spin() const { return m_spin; }
    wxCheckBox* ClassBox(int cls) const { return m_classes[size_t(cls)]; }

    // Builds a new password into the field; messages only when the user asked.
    void Generate(bool withMessages);
    void OnOk();
    void OnCopy();

private:
    bool m_closeMode;
    RandomSource m_source;
    bool m_lastFailed = false;
    Tresora::Platform::Secret m_password;
    wxTextCtrl* m_length = nullptr;
    wxTextCtrl* m_field = nullptr;
    wxSpinButton* m_spin = nullptr;
    std::array<wxCheckBox*, kGeneratorClassCount> m_classes{};
};

// Runs the generator; password written only on OK.
bool RunPasswordGenerator(wxWindow* parent, Tresora::Platform::Secret& password, bool closeMode);

// Puts text on the clipboard without handing it to a clipboard manager, and clears it after
// kClipboardClearSeconds when the clipboard still holds it. False when the clipboard could
// not be opened.
bool CopyPasswordToClipboard(const CString& text);

}  // namespace Tresora::UI
