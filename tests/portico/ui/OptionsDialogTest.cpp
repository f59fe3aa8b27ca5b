// The options dialog under a virtual display: what it stores and when.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <stdlib.h>

#include "core/protect/CSharedStruct.h"
#include "core/settings/RegistrySettings.h"
#include "platform/Prompt.h"
#include "portico/Portico.h"
#include "portico/ui/CXGradientZoneBar.h"
#include "portico/ui/OptionsDlg.h"
#include "tests/portico/ui/DialogDriver.h"
#include "tests/support/TempDir.h"

using namespace Tresora::UI;
using Tresora::Platform::ScopedPrompt;
using Tresora::Platform::ScriptedPrompt;
using TestSupport::Child;

namespace {

// Builds a new setting object for each read, so the answer does not come from an object a dialog
// holds. Where def differs from the value expected, as with 0 against 16 for ShredPasses, the
// check also fails when nothing was stored.
unsigned long Stored(const char* name, unsigned long def) {
    return CRegDWORD(CString("Software\\Tresora2Pro\\") + name, def, 1).read();
}

void Store(const char* name, unsigned long value) {
    CRegDWORD setting(CString("Software\\Tresora2Pro\\") + name, 0, 1);
    setting = value;
}

// SetValue changes the box without sending an event, so the click event is built by hand. It
// carries the new state and travels up to the dialog, whose handlers then run as they would for a
// user.
void Toggle(wxCheckBox* box) {
    box->SetValue(!box->GetValue());
    wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
    e.SetEventObject(box);
    e.SetInt(box->GetValue());
    box->ProcessWindowEvent(e);
}

class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Gives every test the same start, whatever an earlier one stored: cipher 1, the other
        // four 0.
        for (const char* name : {"ShredPasses", "cipher", "HideExtensions", "Obfuscate", "CachePassword"})
            Store(name, name == std::string("cipher") ? 1 : 0);
    }
    void TearDown() override { TestSupport::RunPendingEvents(); }
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    ScopedPrompt scopedPrompt{prompt};
    TestSupport::DialogDriver driver;
};

// Starts from two stored values the dialog has no place for: cipher 7 falls back to the first list
// entry and 25 passes come down to 16. OK then writes the corrected 16 back.
TEST_F(OptionsDialog, DefaultsAndOkStoresTheFourValues) {
    Store("cipher", 7);
    Store("ShredPasses", 25);
    OptionsDlg dialog(nullptr, false);
    EXPECT_EQ(dialog.CipherList()->GetSelection(), 0);
    EXPECT_TRUE(dialog.Description()->GetLabel().StartsWith("AES is the approved FIPS cipher"));
    EXPECT_EQ(dialog.PassesSlider()->GetValue(), 16);
    // Integer division: 400 / 32 gives 12 for speed and 3100 / 32 gives 96 for strength.
    EXPECT_EQ(dialog.SpeedBar()->GetPos(), 4 * 100 / 32);
    EXPECT_EQ(dialog.StrengthBar()->GetPos(), 31 * 100 / 32);
    EXPECT_EQ(dialog.SpeedBar()->GetZones().at(0).startColour, 0xE51400u);
    EXPECT_FALSE(Child<wxCheckBox>(&dialog, 1033)->GetValue());
    // The whole dialog fits a 1280 x 720 screen (a title bar of 40 pixels left over), and each
    // cipher's description shows whole.
    dialog.Show();
    EXPECT_LE(dialog.GetSize().x, 1280);
    EXPECT_LE(dialog.GetSize().y, 680);
    dialog.CipherList()->SetSelection(1);
    // Called directly because SetSelection sends no event, and the description would otherwise
    // still be the first cipher's.
    dialog.OnCipherChange();
    EXPECT_TRUE(dialog.Description()->GetLabel().StartsWith("Blowfish 256@"));
    EXPECT_GE(dialog.Description()->GetSize().y, dialog.Description()->GetBestSize().y);
    const wxRect box = dialog.Description()->GetParent()->GetClientRect();
    EXPECT_LE(dialog.Description()->GetRect().GetBottom(), box.GetBottom());
    Toggle(Child<wxCheckBox>(&dialog, 1035));
    dialog.OnOK();
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(Stored("ShredPasses", 0), 16u);
    // List position and stored number differ: the second entry, chosen above, is stored as 0. The
    // default of 1 makes a missing value fail.
    EXPECT_EQ(Stored("cipher", 1), 0u);
    EXPECT_EQ(Stored("HideExtensions", 0), 0u);
    EXPECT_EQ(Stored("Obfuscate", 0), 1u);
}

// Closes the dialog in two ways other than OK. The remember box must reach the store without OK,
// while the changed cipher and number of passes must be dropped.
TEST_F(OptionsDialog, RememberIsStoredAtOnceTheRestOnlyByOk) {
    driver.Queue([](wxDialog* d) {
        Toggle(Child<wxCheckBox>(d, 1037));
        auto* list = Child<wxChoice>(d, 1025);
        list->SetSelection(1);
        d->Close();  // the close box
        return d->GetReturnCode();
    });
    CipherOptions(false);
    EXPECT_EQ(RegistrySettings::Instance().CachePassword.read(), 1u);
    // Still the 1 from SetUp; saving the second entry would have made it 0.
    EXPECT_EQ(Stored("cipher", 1), 1u);
    // Escape neither saves nor clears the cache.
    CSharedStruct().Write("cached-secret", "hint");
    driver.Queue([](wxDialog* d) {
        Child<wxSlider>(d, 1026)->SetValue(9);
        // Escape reaches a dialog as a char hook event, so that is what is sent, not a plain key
        // press.
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        d->ProcessWindowEvent(escape);
        return d->GetReturnCode();
    });
    CipherOptions(true);
    // The slider stood at 9 when Escape closed the dialog, and the 0 from SetUp has to survive.
    EXPECT_EQ(Stored("ShredPasses", 0), 0u);
    Tresora::Platform::Secret password;
    CString hint;
    EXPECT_TRUE(CSharedStruct().Read(password, hint));
    // The clear button empties it.
    OptionsDlg dialog(nullptr, false);
    TestSupport::ClickButton(dialog.FindWindow(kClearCacheId));
    EXPECT_FALSE(CSharedStruct().Read(password, hint));
    EXPECT_NE(dialog.GetReturnCode(), wxID_OK);  // the dialog stays
}

TEST_F(OptionsDialog, NoCachePartWithoutASessionRuntimeFolder) {
    OptionsDlg with(nullptr, false);
    with.Show();
    EXPECT_TRUE(with.FindWindow(1037)->IsShown());
    // Copied into a string first, because the pointer from getenv need not stay valid once the
    // variable is removed.
    const std::string saved = getenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_RUNTIME_DIR");
    OptionsDlg without(nullptr, false);
    without.Show();
    // Put back before the checks, so that the tests that follow find the session folder again.
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    EXPECT_FALSE(without.FindWindow(1037)->IsShown());
    EXPECT_FALSE(without.FindWindow(kClearCacheId)->IsShown());
    EXPECT_FALSE(without.FindWindow(1045)->IsShown());
    // The hidden controls must also give up their space, not leave a gap.
    EXPECT_LT(without.GetSize().y, with.GetSize().y);
}

TEST_F(OptionsDialog, AnUnwritableStoreIsReportedAndTheDialogStays) {
    TestSupport::TempDir dir;
    const std::string saved = getenv("XDG_CONFIG_HOME");
    // The settings folder is a plain file: nothing can be written below it, not even by root.
    TestSupport::WriteFile(dir / "tresora2pro", "");
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    OptionsDlg dialog(nullptr, false);
    dialog.Show();
    // A known start value: the 0 checked below shows that OnOK did not end the dialog with a code
    // of its own.
    dialog.SetReturnCode(0);
    dialog.OnOK();
    const int code = dialog.GetReturnCode();
    Toggle(Child<wxCheckBox>(&dialog, 1037));
    const bool rememberShown = Child<wxCheckBox>(&dialog, 1037)->GetValue();
    // Results are held in locals and the variable is restored first, since a failing ASSERT leaves
    // the test at once and would keep the broken folder for later tests.
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(rememberShown);
    // One message for the refused OK and one for the remember box, which tries to store on its own
    // and must end up unticked.
    ASSERT_EQ(prompt->Requests().size(), 2u);
    EXPECT_NE(prompt->Requests()[0].text.find("could not be saved"), std::string::npos);
}

}  // namespace
