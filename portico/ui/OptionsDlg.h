#pragma once
// The options dialog ("Advanced Options"): the cipher of new encryptions, the shredding
// passes, hiding extensions and names, and the file-manager password cache.
#include <vector>

#include "core/settings/CRegValueBase.h"
#include "portico/OptionsModel.h"
#include "portico/ui/DialogCommon.h"

class CXGradientZoneBar;
class wxCheckBox;
class wxChoice;
class wxSizer;
class wxSlider;
class wxStaticBitmap;
class wxStaticText;

namespace Tresora::UI {

class OptionsDlg : public PorticoDialog {
public:
    OptionsDlg(wxWindow* parent, bool callerFlag);

    wxChoice* CipherList() const { return m_cipher; }
    wxSlider* PassesSlider() const { return m_slider; }
    CXGradientZoneBar* SpeedBar() const { return m_speed; }
    CXGradientZoneBar* StrengthBar() const { return m_strength; }
    wxStaticBitmap* TensDigit() const { return m_tens; }
    wxStaticBitmap* UnitsDigit() const { return m_units; }
    wxStaticText* Description() const { return m_description; }
    // The pass count's display follows the slider.
    void UpdatePassDisplay();
    void OnCipherChange();
    void OnRememberPassword();
    void OnClearCache();
    void OnOK();

private:
    // The boxes of the left column (cipher, shredding) and of the right one (extensions,
    // names).
    wxSizer* MakeEncryptionBox();
    wxSizer* MakeShreddingBox();
    wxSizer* MakeExtensionsBox();
    wxSizer* MakeFileNamesBox();
    void OnExamples();

    bool m_callerFlag;
    bool m_remember = false;
    std::vector<CipherChoice> m_ciphers;
    CRegDWORD m_shredPasses;
    CRegDWORD m_cipherSetting;
    CRegDWORD m_hideExtensions;
    CRegDWORD m_obfuscate;
    wxChoice* m_cipher = nullptr;
    wxStaticText* m_description = nullptr;
    wxSlider* m_slider = nullptr;
    CXGradientZoneBar* m_speed = nullptr;
    CXGradientZoneBar* m_strength = nullptr;
    wxStaticBitmap* m_tens = nullptr;
    wxStaticBitmap* m_units = nullptr;
    wxCheckBox* m_hideExtensionsBox = nullptr;
    wxCheckBox* m_hideNamesBox = nullptr;
    wxStaticBitmap* m_extensionExample = nullptr;
    wxStaticBitmap* m_nameExample = nullptr;
    wxCheckBox* m_rememberBox = nullptr;
};

void RunOptionsDialog(bool callerFlag);

}  // namespace Tresora::UI
