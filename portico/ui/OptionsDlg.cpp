/*
 * Edits the stored options: the cipher, the number of shredding passes, the hiding of extensions
 * and names, and whether the last password is remembered. The constructor builds the controls,
 * loads the settings into them and only then binds the events. Changes to the slider, the cipher
 * list and the two hiding boxes just refresh the display until OnOK writes the four values
 * together. The remember box and the clear button act at once, so leaving the dialog without OK
 * does not take them back.
 */
#include "portico/ui/OptionsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/protect/CSharedStruct.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/WxPrompt.h"
#include "platform/Prompt.h"
#include "portico/BitmapIds.h"
#include "portico/ui/CXGradientZoneBar.h"
#include "portico/ui/PorticoResources.h"

namespace Tresora::UI {

namespace {

// The width the texts of a column are wrapped to.
constexpr int kTextWidth = 470;

constexpr const char* kWriteFailedMessage =
    "The setting could not be saved. Check that your settings folder can be written to.";

// Binds one per-user value under the product's key; def is the value used when nothing is stored.
CRegDWORD Setting(const char* name, unsigned long def) {
    return CRegDWORD(CString("Software\\Tresora2Pro\\") + name, def, 1, HKEY_CURRENT_USER);
}

wxStaticText* Wrapped(wxWindow* parent, int id, const char* text, int width) {
    auto* label = new wxStaticText(parent, id, wxString::FromUTF8(text));
    label->Wrap(width);
    return label;
}

// The bar is made in two steps, and only Create gives it a parent, which then owns it.
CXGradientZoneBar* MakeBar(wxWindow* parent, int id) {
    auto* bar = new CXGradientZoneBar;
    bar->Create(parent, id, wxDefaultPosition, wxSize(160, 14));
    return bar;
}

void ShowOnBar(CXGradientZoneBar* bar, int value, uint32_t colour) {
    // One zone with the same colour at both ends fills the whole scale of 100, so the bar has a
    // plain colour instead of a gradient.
    bar->SetZones({{colour, colour, 100}});
    // Multiplying first keeps the fraction in the whole-number division: a third of the maximum
    // gives 33, where dividing first would give 0.
    bar->SetPos(value * 100 / kBarMaximum);
}

}  // namespace

// The cipher list is built before the controls, because MakeEncryptionBox fills its choice from
// it. The setting objects stay members so that OnOK writes through the same ones that were read
// here.
OptionsDlg::OptionsDlg(wxWindow* parent, bool callerFlag)
    : PorticoDialog(parent, "Advanced Options"),
      m_callerFlag(callerFlag),
      m_ciphers(BuildCipherList()),
      m_shredPasses(Setting("ShredPasses", 0)),
      m_cipherSetting(Setting("cipher", 1)),
      m_hideExtensions(Setting("HideExtensions", 0)),
      m_obfuscate(Setting("Obfuscate", 0)) {
    // Two columns, so that the dialog fits a 1280 x 720 screen: the cipher and the shredding
    // on the left, the names on the right, the password cache below both.
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);
    columns->Add(left, 1, wxEXPAND);
    columns->Add(right, 1, wxEXPAND);
    top->Add(columns, 1, wxEXPAND);

    // The four Make methods also set the member pointers of their controls, so they have to run
    // before the loading code further down uses those pointers.
    left->Add(MakeEncryptionBox(), 0, wxEXPAND | wxALL, 8);

    left->Add(MakeShreddingBox(), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    right->Add(MakeExtensionsBox(), 0, wxEXPAND | wxTOP | wxRIGHT, 8);
    right->Add(MakeFileNamesBox(), 0, wxEXPAND | wxTOP | wxRIGHT, 8);

    auto* cache = new wxStaticBoxSizer(wxVERTICAL, this, "Windows Explorer Passwords");
    wxWindow* cacheBox = cache->GetStaticBox();
    // The sizer creates its own static box without a chosen id, so the id is set afterwards.
    cacheBox->SetId(1046);
    // This group spans both columns, so its text is wrapped at twice the column width, 940 pixels.
    cache->Add(Wrapped(cacheBox, 1045, kCacheExplanation, 2 * kTextWidth), 0, wxALL, 4);
    auto* cacheRow = new wxBoxSizer(wxHORIZONTAL);
    m_rememberBox = new wxCheckBox(cacheBox, 1037, "Remember last password");
    cacheRow->Add(m_rememberBox, 1, wxALIGN_CENTER_VERTICAL);
    auto* clear = new wxButton(cacheBox, kClearCacheId, "Clear password cache");
    cacheRow->Add(clear, 0);
    cache->Add(cacheRow, 0, wxEXPAND | wxALL, 4);
    top->Add(cache, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* ok = MakeImageButton(this, wxID_OK, "OK", BmpOk);
    ok->SetDefault();
    top->Add(ok, 0, wxALIGN_RIGHT | wxALL, 8);

    // The description keeps the room of the longest one, so a change of cipher never cuts it.
    wxSize room;
    // Each description is put into the label in turn and measured after wrapping. Width and height
    // grow separately: 300 by 40 and 280 by 60 give room for 300 by 60. The label ends up with the
    // last description, which OnCipherChange replaces below.
    for (const CipherChoice& c : m_ciphers) {
        m_description->SetLabel(wxString::FromUTF8(c.description));
        m_description->Wrap(kTextWidth);
        room.IncTo(m_description->GetBestSize());
    }
    m_description->SetMinSize(room);

    // The stored number may lie outside the slider's range, so it is clamped first. Setting a
    // control from code sends no event, which is why the display methods are called by hand after
    // each value is loaded.
    m_slider->SetValue(ClampPasses(m_shredPasses.read()));
    UpdatePassDisplay();
    // The setting holds a cipher's id, not its position, so it is translated into an index of the
    // list.
    m_cipher->SetSelection(int(CipherIndexFor(m_cipherSetting.read(), m_ciphers)));
    OnCipherChange();
    // m_remember mirrors the stored flag, and OnRememberPassword works from it rather than from
    // the check box.
    m_remember = RegistrySettings::Instance().CachePassword.read() != 0;
    m_hideExtensionsBox->SetValue(m_hideExtensions.read() != 0);
    m_hideNamesBox->SetValue(m_obfuscate.read() != 0);
    OnExamples();
    m_rememberBox->SetValue(m_remember);
    // Where the cache cannot be used, its group is both disabled and hidden. This happens before
    // the fit below, so the dialog closes up over the empty room.
    if (!CacheCanLiveHere()) {
        for (wxWindow* w : {cacheBox, (wxWindow*)m_rememberBox, (wxWindow*)clear}) w->Disable();
        cache->ShowItems(false);
        cacheBox->Hide();
    }

    m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { UpdatePassDisplay(); });
    m_cipher->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnCipherChange(); });
    m_hideExtensionsBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnExamples(); });
    m_hideNamesBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnExamples(); });
    m_rememberBox->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnRememberPassword(); });
    clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearCache(); });
    // Without this handler wxDialog would treat the standard OK id itself and end the dialog with
    // nothing written.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    SetSizerAndFit(top);
    CentreOnParent();
}

wxSizer* OptionsDlg::MakeEncryptionBox() {
    auto* encryption = new wxStaticBoxSizer(wxVERTICAL, this, "Encryption");
    wxWindow* encBox = encryption->GetStaticBox();
    auto* encRow = new wxBoxSizer(wxHORIZONTAL);
    encRow->Add(new wxStaticBitmap(encBox, wxID_ANY, LoadPorticoBitmap(1026)), 0, wxRIGHT, 8);
    auto* encTexts = new wxBoxSizer(wxVERTICAL);
    encTexts->Add(new wxStaticText(encBox, wxID_ANY, "Select your primary encryption method."));
    m_cipher = new wxChoice(encBox, 1025);
    // Each entry carries its cipher's id as client data, packed into the pointer value. It points
    // to no memory and needs no freeing; readers turn it back through intptr_t. The order of the
    // list can thus change without changing what is stored.
    for (size_t i = 0; i < m_ciphers.size(); ++i)
        m_cipher->Append(wxString::FromUTF8(m_ciphers[i].name),
                         reinterpret_cast<void*>(intptr_t(m_ciphers[i].id)));
    encTexts->Add(m_cipher, 0, wxTOP, 4);
    encRow->Add(encTexts, 1);
    encryption->Add(encRow, 0, wxALL, 4);
    // The label starts empty; the constructor fixes its size once all the descriptions have been
    // measured.
    m_description = new wxStaticText(encBox, 1027, wxString());
    encryption->Add(m_description, 0, wxALL, 4);
    return encryption;
}

wxSizer* OptionsDlg::MakeShreddingBox() {
    auto* shredding = new wxStaticBoxSizer(wxVERTICAL, this, "Shredding");
    wxWindow* shredBox = shredding->GetStaticBox();
    auto* shredRow = new wxBoxSizer(wxHORIZONTAL);
    // These two digit pictures are only a start: UpdatePassDisplay replaces them before the dialog
    // is shown.
    m_tens = new wxStaticBitmap(shredBox, 1028, LoadPorticoBitmap(1037));
    m_units = new wxStaticBitmap(shredBox, 1029, LoadPorticoBitmap(1032));
    shredRow->Add(m_tens, 0, wxALIGN_CENTER_VERTICAL);
    shredRow->Add(m_units, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    // The text shares its row with pictures on both sides, so it is wrapped at 470 - 130 = 340
    // pixels.
    shredRow->Add(Wrapped(shredBox, wxID_ANY,
                          "Specifies the number of passes required during the file shredding "
                          "process. Increasing this value will improve the effectiveness of the "
                          "shred process but will reduce performance of any encryption "
                          "operation.",
                          kTextWidth - 130),
                  1);
    shredRow->Add(new wxStaticBitmap(shredBox, 1032, LoadPorticoBitmap(1030)), 0, wxLEFT, 8);
    shredding->Add(shredRow, 0, wxEXPAND | wxALL, 4);
    // The slider starts at the minimum; the constructor moves it to the stored number later.
    m_slider = new wxSlider(shredBox, 1026, kMinPasses, kMinPasses, kMaxPasses);
    shredding->Add(m_slider, 0, wxEXPAND | wxALL, 4);
    auto* bars = new wxFlexGridSizer(2, 4, 8);
    bars->AddGrowableCol(1);
    m_speed = MakeBar(shredBox, 1030);
    m_strength = MakeBar(shredBox, 1031);
    bars->Add(new wxStaticText(shredBox, wxID_ANY, "Speed"));
    bars->Add(m_speed, 1, wxEXPAND);
    bars->Add(new wxStaticText(shredBox, wxID_ANY, "Strength"));
    bars->Add(m_strength, 1, wxEXPAND);
    shredding->Add(bars, 0, wxEXPAND | wxALL, 4);
    return shredding;
}

wxSizer* OptionsDlg::MakeExtensionsBox() {
    auto* extensions = new wxStaticBoxSizer(wxVERTICAL, this, "File Extensions");
    wxWindow* extBox = extensions->GetStaticBox();
    extensions->Add(Wrapped(extBox, wxID_ANY,
                            "When encrypting your files Tresora 2 Professional changes the file "
                            "extension. You can choose to hide or keep the extension visible.",
                            kTextWidth),
                    0, wxALL, 4);
    m_hideExtensionsBox = new wxCheckBox(extBox, 1033, "Hide file extensions");
    extensions->Add(m_hideExtensionsBox, 0, wxALL, 4);
    // The example starts in the unhidden form, and OnExamples sets the right one when the settings
    // are loaded.
    m_extensionExample = new wxStaticBitmap(extBox, 1034, LoadPorticoBitmap(ExtensionExample(false)));
    extensions->Add(m_extensionExample, 0, wxALL, 4);
    return extensions;
}

wxSizer* OptionsDlg::MakeFileNamesBox() {
    auto* fileNames = new wxStaticBoxSizer(wxVERTICAL, this, "Filenames");
    wxWindow* nameBox = fileNames->GetStaticBox();
    fileNames->Add(Wrapped(nameBox, wxID_ANY,
                           "Select this option if you want to disguise the original filename as "
                           "part of the encryption process. Note, disguising filenames will make "
                           "encrypting files slower as the program needs to calculate a unique "
                           "filename for each file you want to encrypt.",
                           kTextWidth),
                   0, wxALL, 4);
    fileNames->Add(new wxStaticText(nameBox, wxID_ANY, "Example filename"), 0, wxLEFT, 4);
    m_hideNamesBox = new wxCheckBox(nameBox, 1035, "Hide filenames");
    fileNames->Add(m_hideNamesBox, 0, wxALL, 4);
    // As with the extension example, this picture holds only until the first call of OnExamples.
    m_nameExample = new wxStaticBitmap(nameBox, 1036, LoadPorticoBitmap(NameExample(false)));
    fileNames->Add(m_nameExample, 0, wxALL, 4);
    return fileNames;
}

void OptionsDlg::UpdatePassDisplay() {
    // The full qualification is needed: the plain name would find this method, which hides the
    // free function of the same name. That function turns the slider's position into bar values,
    // colours and digit pictures.
    const PassDisplay d = Tresora::UI::UpdatePassDisplay(m_slider->GetValue());
    ShowOnBar(m_speed, d.speed, d.speedColour);
    ShowOnBar(m_strength, d.strength, d.strengthColour);
    m_tens->SetBitmap(LoadPorticoBitmap(d.tensBitmap));
    m_units->SetBitmap(LoadPorticoBitmap(d.unitsBitmap));
}

void OptionsDlg::OnCipherChange() {
    const int selection = m_cipher->GetSelection();
    // With nothing selected there is no client data to read, so the present description stays.
    if (selection == wxNOT_FOUND) return;
    const int id = int(intptr_t(m_cipher->GetClientData(unsigned(selection))));
    for (const CipherChoice& c : m_ciphers) {
        // The entry is found by its id and not by its position in the list.
        if (c.id != id) continue;
        m_description->SetLabel(wxString::FromUTF8(c.description));
        // Wrapping puts line breaks into the present text, and SetLabel has just replaced the text
        // that had them, so it is repeated after each change.
        m_description->Wrap(kTextWidth);
        Layout();
        break;
    }
}

// Both pictures are refreshed whichever box changed, so one handler serves both boxes and the
// constructor.
void OptionsDlg::OnExamples() {
    m_extensionExample->SetBitmap(LoadPorticoBitmap(ExtensionExample(m_hideExtensionsBox->GetValue())));
    m_nameExample->SetBitmap(LoadPorticoBitmap(NameExample(m_hideNamesBox->GetValue())));
}

void OptionsDlg::OnRememberPassword() {
    // The new value is the opposite of the last one saved. With m_remember false, a click asks for
    // true and writes 1; if the write fails, the box is cleared and m_remember stays false, so the
    // next click asks for true again.
    const bool wanted = !m_remember;
    RegistrySettings::Instance().CachePassword = wanted ? 1 : 0;
    if (!RegistrySettings::Instance().CachePassword.LastWriteSucceeded()) {
        // Setting the box from code sends no event, so this does not call the handler again.
        m_rememberBox->SetValue(m_remember);
        ReportCheck({false, kWriteFailedMessage, CheckField::None}, nullptr);
        return;
    }
    m_remember = wanted;
}

// Clears the cache as soon as the button is pressed, without asking first.
void OptionsDlg::OnClearCache() { CSharedStruct().Clear(); }

void OptionsDlg::OnOK() {
    const int selection = m_cipher->GetSelection();
    const unsigned long cipher =
        selection == wxNOT_FOUND ? 1 : (unsigned long)intptr_t(m_cipher->GetClientData(unsigned(selection)));
    // Each row pairs a reference to a setting member with its new value, so the loop writes to the
    // members themselves and not to copies.
    struct {
        CRegDWORD& setting;
        unsigned long value;
    } const writes[] = {
        {m_shredPasses, (unsigned long)m_slider->GetValue()},
        {m_cipherSetting, cipher},
        {m_hideExtensions, m_hideExtensionsBox->GetValue() ? 1ul : 0ul},
        {m_obfuscate, m_hideNamesBox->GetValue() ? 1ul : 0ul},
    };
    for (const auto& w : writes) {
        w.setting = w.value;
        // The result belongs to the latest write of this setting, so it is asked for right after
        // the assignment. The first failure stops the loop: if the cipher fails, the pass count is
        // already stored and the last two are untouched. The dialog stays open, and another OK
        // writes all four from the start.
        if (!w.setting.LastWriteSucceeded()) {
            ReportCheck({false, kWriteFailedMessage, CheckField::None}, nullptr);
            return;
        }
    }
    EndWith(wxID_OK);
}

void RunOptionsDialog(bool callerFlag) {
    OptionsDlg dialog(DefaultOwner(), callerFlag);
    // The modal result is not needed, because OnOK has stored the values before it ends the
    // dialog.
    dialog.ShowModal();
}

}  // namespace Tresora::UI
