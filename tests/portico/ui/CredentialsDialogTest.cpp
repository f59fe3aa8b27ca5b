// The credentials dialog and its exported function under a virtual display.
#include <gtest/gtest.h>

#include <wx/stattext.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

#include "core/protect/CredentialCache.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/ControlIds.h"
#include "platform/Prompt.h"
#include "portico/KeyFileModel.h"
#include "portico/Portico.h"
#include "portico/ui/CDimEditCtrl.h"
#include "portico/ui/CipherCredentials.h"
#include "portico/ui/DialogCommon.h"
#include "tests/portico/ui/DialogDriver.h"
#include "tests/portico/ui/DialogLibraryTest.h"
#include "tests/support/TempDir.h"

using namespace Tresora::UI;
using Tresora::Platform::PromptRequest;
using Tresora::Platform::ScopedPrompt;
using Tresora::Platform::ScriptedPrompt;
using TestSupport::Child;
using TestSupport::ClickAndReturn;
using TestSupport::Type;
using TestSupport::Shown;

namespace {

using TestSupport::SetShowPassword;

// Tests the credentials dialog in two ways. Some tests build CipherCredentials directly, read its
// controls and call OnOK themselves. Others call the exported GetCredentials, which comes back
// only once the dialog is closed, so the steps that fill it in and press a button must be queued
// on the driver beforehand. A dialog opened from inside another one takes the next queued step.
// The settings are shared by the whole process, so a test that changes one has to put it back.
class CredentialsDialog : public TestSupport::DialogLibraryTest {};

TEST_F(CredentialsDialog, LayoutByMode) {
    struct {
        int mode;
        bool confirmation, random, strength;
        const char* ok;
    } const cases[] = {
        {0, true, true, true, "&Encrypt"},
        {1, false, false, false, "&Decrypt"},
        {3, false, false, false, "&View"},
        {7, true, true, true, "&Encrypt"},
    };
    int encryptHeight = 0;
    for (const auto& c : cases) {
        CipherCredentials dialog(nullptr, nullptr, c.mode, 0);
        dialog.Show();
        EXPECT_EQ(dialog.GetTitle(), "Tresora 2 Professional");
        EXPECT_EQ(Shown(&dialog, 6002), c.confirmation) << c.mode;
        // Where the confirmation is hidden it must be disabled as well, not just out of sight.
        EXPECT_EQ(dialog.FindWindow(6002)->IsEnabled(), c.confirmation) << c.mode;
        EXPECT_EQ(Shown(&dialog, 6003), c.confirmation) << c.mode;
        EXPECT_EQ(Shown(&dialog, 6006), c.confirmation) << c.mode;
        EXPECT_EQ(Shown(&dialog, 6007), c.confirmation) << c.mode;
        EXPECT_EQ(Shown(&dialog, IDC_RANDOM), c.random) << c.mode;
        EXPECT_EQ(Shown(&dialog, 1054), c.strength) << c.mode;
        EXPECT_EQ(Shown(&dialog, 1055), c.strength) << c.mode;
        EXPECT_EQ(dialog.FindWindow(wxID_OK)->GetLabel(), c.ok) << c.mode;
        EXPECT_TRUE(Shown(&dialog, 6004));
        EXPECT_TRUE(dialog.PasswordEdit()->IsMasked());
        EXPECT_TRUE(dialog.PasswordEdit()->GetKeyboardButton()->IsEnabled());
        EXPECT_EQ(dialog.PasswordEdit()->GetDimText(), "Enter Password");
        // The row for mode 0 must stay ahead of the one for mode 1, which compares its height with
        // this one. In the other order the comparison would be against 0.
        if (c.mode == 0) encryptHeight = dialog.GetSize().y;
        if (c.mode == 1) {
            EXPECT_LT(dialog.GetSize().y, encryptHeight);
        }
    }
}

TEST_F(CredentialsDialog, PrefillTruthTable) {
    struct {
        bool cacheHolds, always;
        unsigned long setting;
        bool filled;
    } const cases[] = {
        {false, true, 1, false}, {true, false, 0, false}, {true, false, 1, true},
        {true, true, 0, true},
    };
    for (const auto& c : cases) {
        // Set before the dialog is built, because the constructor does the pre-filling: the fields
        // are read below without the dialog ever being shown.
        RegistrySettings::Instance().CachePassword = c.setting;
        Tresora::Security::CredentialCache cache(c.always);
        if (c.cacheHolds) cache.Set("cached-secret", "cached hint");
        // Mode 1 hides the confirmation and the hint, yet they are filled the same way as in mode
        // 0.
        for (int mode : {0, 1}) {
            CipherCredentials dialog(nullptr, &cache, mode, 0);
            EXPECT_EQ(dialog.PasswordEdit()->GetValue(), c.filled ? "cached-secret" : "");
            EXPECT_EQ(dialog.ConfirmationEdit()->GetValue(), c.filled ? "cached-secret" : "");
            EXPECT_EQ(dialog.HintEdit()->GetValue(), c.filled ? "cached hint" : "");
        }
    }
    // No cache: nothing to pre-fill.
    RegistrySettings::Instance().CachePassword = 1;
    // The setting allows pre-filling here, so the null cache alone keeps the field empty.
    CipherCredentials dialog(nullptr, nullptr, 0, 0);
    EXPECT_EQ(dialog.PasswordEdit()->GetValue(), "");
    // The settings object outlives this test, so a 1 left behind would reach the next dialog that
    // is given a cache.
    RegistrySettings::Instance().CachePassword = 0;
}

// On OK the password and the hint are replaced. On cancel both keep what the caller passed in. The
// spare text is untouched either way.
TEST_F(CredentialsDialog, OkGivesPasswordAndHintCancelKeepsEveryArgument) {
    Tresora::Platform::Secret password("in-pw");
    CString hint = "in-hint", spare = "in-spare";
    bool flag = true;
    driver.Queue([](wxDialog* d) {
        Type(d, 6001, "Sommer2024!");
        Type(d, 6002, "Sommer2024!");
        Type(d, 6003, "summer");
        return ClickAndReturn(d, wxID_OK);
    });
    EXPECT_TRUE(GetCredentials(nullptr, 0, 0, password, hint, spare, flag));
    EXPECT_EQ(password.View(), "Sommer2024!");
    EXPECT_EQ(hint, "summer");
    EXPECT_EQ(spare, "in-spare");
    EXPECT_FALSE(flag);

    // The two ways to leave without accepting: the Cancel button, and 0 for the close box.
    for (int cancelBy : {int(wxID_CANCEL), 0}) {
        // The run above overwrote these values, so they are set again. The spare text needs no
        // reset, as no run changes it.
        password.Assign("in-pw"), hint = "in-hint", flag = true;
        driver.Queue([cancelBy](wxDialog* d) {
            Type(d, 6001, "Sommer2024!");
            Type(d, 6002, "Sommer2024!");
            if (cancelBy == wxID_CANCEL) return ClickAndReturn(d, wxID_CANCEL);
            d->Close();  // the close box
            return d->GetReturnCode();
        });
        EXPECT_FALSE(GetCredentials(nullptr, 0, 0, password, hint, spare, flag));
        EXPECT_EQ(password.View(), "in-pw");
        EXPECT_EQ(hint, "in-hint");
        EXPECT_EQ(spare, "in-spare");
        // The flag does not keep its value: it goes in as true and is false after a cancel as well
        // as after OK. Only the return value tells the two apart.
        EXPECT_FALSE(flag);
    }
    EXPECT_TRUE(prompt->Requests().empty());
}

TEST_F(CredentialsDialog, RefusalsKeepTheDialogOpen) {
    struct {
        int mode;
        const char* password;
        const char* confirmation;
        CString hint;
        const char* message;
    } const cases[] = {
        {1, "abcde", "", "", "Password must be at least 6 characters long"},
        {0, "\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9\xc3\xa9\xc3\xa9", "", "Password must be at least 6 characters long"},
        {0, "abcdef", "abcdeF", "", "Passwords do not match!"},
        {0, "abcdef", "abcdef", CString(512, 'h'), "The hint is too long: it may have at most 511 bytes."},
    };
    for (const auto& c : cases) {
        // A new prompt for each row, so the single request counted below belongs to that row and
        // not to an earlier one.
        auto scripted = std::make_shared<ScriptedPrompt>();
        ScopedPrompt scoped(scripted);
        CipherCredentials dialog(nullptr, nullptr, c.mode, 0);
        dialog.Show();
        Type(&dialog, 6001, c.password);
        Type(&dialog, 6002, c.confirmation);
        Type(&dialog, 6003, c.hint.c_str());
        // Cleared first, because an accepted OnOK sets wxID_OK, as the last part of this test
        // shows. A 0 afterwards means that the input was refused.
        dialog.SetReturnCode(0);
        dialog.OnOK();
        EXPECT_EQ(dialog.GetReturnCode(), 0) << c.message;
        EXPECT_TRUE(dialog.IsShown());
        // Has to stop the test when it fails, since the lines below read the first request.
        ASSERT_EQ(scripted->Requests().size(), 1u) << c.message;
        EXPECT_EQ(scripted->Requests()[0].text, c.message);
        EXPECT_EQ(scripted->Requests()[0].title, "Tresora 2 Professional");
        EXPECT_EQ(scripted->Requests()[0].icon, Tresora::Platform::PromptIcon::Exclamation);
    }
    // A 6-character password passes in mode 3 without a confirmation.
    CipherCredentials dialog(nullptr, nullptr, 3, 0);
    Type(&dialog, 6001, "abcdef");
    dialog.OnOK();
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
}

TEST_F(CredentialsDialog, AKeyFileFillsTheFieldsAndClosesTheDialog) {
    TestSupport::TempDir dir;
    // A path longer than the dialog is wide.
    const CString folder = dir.path() + "/" + CString(150, 'k');
    std::filesystem::create_directories(folder);
    const CString file = folder + "/key.bin";
    // The length is given because the zero byte would end the text early: 8 characters, the zero
    // and 5 more make 14. The stream is a temporary, so the file is written and closed before the
    // next statement reads it.
    std::ofstream(file, std::ios::binary) << CString("key file\0bytes", 14);
    CString expected, error;
    // The expected password comes from the same function on the same file, so this test covers the
    // way through the dialogs and not the form of the key text.
    ASSERT_TRUE(KeyTextFromFile(file, expected, error));
    TestSupport::ScopedFilePicker picker({file});
    for (int mode : {0, 1}) {
        Tresora::Platform::Secret password;
        CString hint, spare;
        bool flag = true;
        // The click opens the key file dialog and returns only when that one is closed. By then
        // the outer dialog has its return code, so no click on OK is needed.
        driver.Queue([](wxDialog* d) {
            TestSupport::ClickButton(d->FindWindow(6004));
            return d->GetReturnCode();
        });
        // Queued second because this dialog opens second. It takes the picked file with button
        // 1006 and accepts with 1008.
        driver.Queue([mode](wxDialog* keyFile) {
            EXPECT_EQ(Shown(keyFile, 6002), mode != 1);
            TestSupport::ClickButton(keyFile->FindWindow(1006));
            auto* label = dynamic_cast<wxStaticText*>(keyFile->FindWindow(1052));
            EXPECT_TRUE(label && label->GetLabel().StartsWith("Keyfile = /"));
            // Not cut: the label has its room or gives up its middle to an ellipsis.
            keyFile->Layout();
            EXPECT_TRUE(label->GetSize().x >= label->GetBestSize().x || label->IsEllipsized());
            // An ellipsized label must also end inside the dialog, or the long path would have
            // pushed it past the right edge.
            EXPECT_LE(label->GetRect().GetRight(), keyFile->GetClientSize().x);
            if (mode == 0) Type(keyFile, 6003, "the usual file");
            return ClickAndReturn(keyFile, 1008);
        });
        EXPECT_TRUE(GetCredentials(nullptr, mode, 0, password, hint, spare, flag)) << mode;
        EXPECT_EQ(password.View(), expected);
        // The hint typed in the key file dialog has to travel through both dialogs to the caller.
        // In mode 1 none is typed and the result is empty.
        EXPECT_EQ(hint, mode == 0 ? "the usual file" : "");
        // Shows that the second dialog really opened. Without this, a step left in the queue would
        // be run by the next dialog.
        EXPECT_TRUE(driver.AllUsed());
    }
    ASSERT_FALSE(picker.Calls().empty());
    EXPECT_EQ(picker.Calls()[0].title, "Select file to use as your Key");
}

TEST_F(CredentialsDialog, ShowPasswordIsSharedAndKeepsModeThreesConfirmationHidden) {
    {
        CipherCredentials first(nullptr, nullptr, 0, 0);
        EXPECT_TRUE(first.PasswordEdit()->IsMasked());
        // The first dialog is destroyed at the end of this block, so the state that the second one
        // starts with must be kept outside the dialogs.
        TestSupport::ClickButton(first.ShowHideButton());
        EXPECT_FALSE(first.PasswordEdit()->IsMasked());
        EXPECT_FALSE(first.ConfirmationEdit()->IsMasked());
    }
    {
        CipherCredentials second(nullptr, nullptr, 0, 0);
        second.Show();
        EXPECT_FALSE(second.PasswordEdit()->IsMasked());
        EXPECT_FALSE(second.ConfirmationEdit()->IsMasked());
        // This click masks the password again, which also sets the shared state back for the mode
        // 3 dialog below.
        TestSupport::ClickButton(second.ShowHideButton());
        EXPECT_TRUE(second.PasswordEdit()->IsMasked());
        EXPECT_TRUE(second.ConfirmationEdit()->IsShown());
    }
    CipherCredentials view(nullptr, nullptr, 3, 0);
    view.Show();
    TestSupport::ClickButton(view.ShowHideButton());
    // The second click is the one that matters: masking brings the confirmation back in other
    // modes, and in mode 3 it must not. It also leaves the shared state masked, as the test found
    // it.
    TestSupport::ClickButton(view.ShowHideButton());
    EXPECT_FALSE(view.ConfirmationEdit()->IsShown());
    EXPECT_TRUE(view.PasswordEdit()->IsMasked());
}

}  // namespace
