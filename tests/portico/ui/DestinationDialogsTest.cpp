// The destination dialogs and their exported functions under a virtual display.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>

#include "core/protect/CredentialCache.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/ControlIds.h"
#include "platform/Prompt.h"
#include "portico/KeyFileModel.h"
#include "portico/Portico.h"
#include "portico/ui/CDimEditCtrl.h"
#include "portico/ui/DialogCommon.h"
#include "portico/ui/PasswordWithDestinationDlg.h"
#include "tests/portico/ui/DialogDriver.h"
#include "tests/portico/ui/DialogLibraryTest.h"
#include "tests/support/TempDir.h"

using namespace Tresora::UI;
using Tresora::Platform::ScopedPrompt;
using Tresora::Platform::ScriptedPrompt;
using TestSupport::Child;
using TestSupport::ClickAndReturn;
using TestSupport::Type;
using TestSupport::Shown;

namespace {

// Tests the dialogs that ask for a destination folder, a file name and, if wanted, a password.
// Calls to the exported functions are answered by steps queued on the driver beforehand, since
// such a call returns only when its dialog is closed. The other tests build a dialog, type into it
// and call OnOK directly. Each test gets its own temporary folder from the fixture, which serves
// as the destination and holds the files it needs.
class DestinationDialogs : public TestSupport::DialogLibraryTest {
protected:
    TestSupport::TempDir dir;
};

TEST_F(DestinationDialogs, ExportsGiveFinishedPathsAndPasswords) {
    using Six = bool (*)(Tresora::Security::CredentialCache*, int, bool, CString&, Tresora::Platform::Secret&,
                         CString&);
    // The exports share one parameter list, so a single loop can run them through a pointer. The
    // pointer's type also picks the form with six parameters, as the functions have a shorter form
    // of the same name.
    struct {
        Six run;
        int mode;
        std::string name, expected;
    } const cases[] = {
        {&GetZip, 4, "report", dir.path() + "/report.zip"},
        {&GetZip, 9, "report.ZIP", dir.path() + "/report.ZIP"},
        {&GetEmail, 6, "report", dir.path() + "/report.run"},
        {&GetSfx, 2, "report", dir.path() + "/report.run"},
        {&GetSendTo, 0, "", dir.path() + "/"},
    };
    // The ending is added only when it is missing, and capitals count as the same ending: "report"
    // becomes "report.zip", while "report.ZIP" stays as typed. The email and sfx rows get ".run",
    // and the row without a name gives the folder with a '/'.
    for (const auto& c : cases) {
        CString path = dir.path(), hint = "h";
        Tresora::Platform::Secret password("p");
        driver.Queue([&](wxDialog* d) {
            Type(d, IDC_LOCATION, dir.path());
            if (!c.name.empty()) Type(d, 1051, c.name);
            Type(d, 6001, "Sommer2024!");
            Type(d, 6002, "Sommer2024!");
            Type(d, 6003, "the hint");
            return ClickAndReturn(d, wxID_OK);
        });
        // The location is typed without a '/' at its end, so the function has to put one between
        // folder and name.
        EXPECT_TRUE(c.run(nullptr, c.mode, true, path, password, hint)) << c.expected;
        EXPECT_EQ(path, c.expected);
        EXPECT_EQ(password.View(), "Sommer2024!");
        EXPECT_EQ(hint, "the hint");
    }
    EXPECT_TRUE(prompt->Requests().empty());
}

TEST_F(DestinationDialogs, ThreeArgumentFormsAskNoPasswordAndCancelKeepsEverything) {
    CString path = "unchanged";
    int height = 0;
    driver.Queue([&](wxDialog* d) {
        EXPECT_FALSE(Shown(d, 6001));
        EXPECT_FALSE(Shown(d, 6002));
        EXPECT_FALSE(Shown(d, 6004));
        EXPECT_FALSE(Shown(d, IDC_RANDOM));
        EXPECT_FALSE(Shown(d, 10233));
        EXPECT_TRUE(Shown(d, 1051));
        EXPECT_TRUE(Shown(d, 10055));
        // Measured inside the step, while the dialog still exists, for the comparison with the
        // full dialog below.
        height = d->GetSize().y;
        Type(d, IDC_LOCATION, dir.path() + "/");
        Type(d, 1051, "my report-1");
        return ClickAndReturn(d, wxID_OK);
    });
    EXPECT_TRUE(GetZip(4, false, path));
    // The location was typed with a '/' at its end this time, and the path still has just one.
    // Blanks and hyphens are allowed in a name.
    EXPECT_EQ(path, dir.path() + "/my report-1.zip");
    ZipDlg full(nullptr, nullptr, 4, true);
    // The form without a password must close the gap its hidden fields leave, not just hide them.
    EXPECT_LT(height, full.GetSize().y);

    // Each argument gets its own text, so a value that was cleared or put into the wrong argument
    // would show.
    Tresora::Platform::Secret password("p0");
    CString hint = "h0";
    path = "p";
    driver.Queue([](wxDialog* d) { return ClickAndReturn(d, wxID_CANCEL); });
    EXPECT_FALSE(GetEmail(nullptr, 6, true, path, password, hint));
    // The second call is left by the close box and not by Cancel, and has to keep the arguments in
    // the same way.
    driver.Queue([](wxDialog* d) {
        d->Close();
        return d->GetReturnCode();
    });
    EXPECT_FALSE(GetSfx(nullptr, 2, true, path, password, hint));
    EXPECT_EQ(path, "p");
    EXPECT_EQ(password.View(), "p0");
    EXPECT_EQ(hint, "h0");
}

TEST_F(DestinationDialogs, RefusalsKeepTheDialogOpen) {
    TestSupport::WriteFile(dir / "file", "x");
    struct {
        std::string location, name;
        const char* password;
        const char* message;
    } const cases[] = {
        {dir / "file", "report", "Sommer2024!", "Invaild destination folder"},
        {"out", "report", "Sommer2024!", "Invaild destination folder"},
        {"", "report", "Sommer2024!", "Invaild destination folder"},
        {dir.path(), "a+b", "Sommer2024!", "Invalid filename"},
        {dir.path(), "\xc3\xa9", "Sommer2024!", "Invalid filename"},
        {dir.path(), "report", "abc", "Password must be at least 6 characters long"},
    };
    // Each row has one bad input and is otherwise acceptable, so the message shows which check
    // refused it. As a location, a plain file, a relative path and an empty text are all refused.
    // The name check turns down '+' and letters outside ASCII.
    for (const auto& c : cases) {
        auto scripted = std::make_shared<ScriptedPrompt>();
        ScopedPrompt scoped(scripted);
        ZipDlg dialog(nullptr, nullptr, 4, true);
        dialog.Show();
        Type(&dialog, IDC_LOCATION, c.location);
        Type(&dialog, 1051, c.name);
        Type(&dialog, 6001, c.password);
        // The confirmation equals the password, so the last row can only fail on the length.
        Type(&dialog, 6002, c.password);
        // Cleared so that a 0 after OnOK shows that the dialog did not accept.
        dialog.SetReturnCode(0);
        dialog.OnOK();
        EXPECT_EQ(dialog.GetReturnCode(), 0) << c.message;
        ASSERT_EQ(scripted->Requests().size(), 1u) << c.message;
        EXPECT_EQ(scripted->Requests()[0].text, c.message);
    }
    // A hint over 511 bytes, as in the credentials dialog.
    auto scripted = std::make_shared<ScriptedPrompt>();
    ScopedPrompt scoped(scripted);
    SfxDlg dialog(nullptr, nullptr, 2, true);
    Type(&dialog, IDC_LOCATION, dir.path());
    Type(&dialog, 1051, "report");
    Type(&dialog, 6001, "Sommer2024!");
    Type(&dialog, 6002, "Sommer2024!");
    Type(&dialog, 6003, std::string(512, 'h'));
    dialog.SetReturnCode(0);
    dialog.OnOK();
    // The location, the name and both passwords are valid here, which leaves the 512-byte hint as
    // the only reason to refuse.
    EXPECT_EQ(dialog.GetReturnCode(), 0);
    ASSERT_EQ(scripted->Requests().size(), 1u);
    EXPECT_EQ(scripted->Requests()[0].text, "The hint is too long: it may have at most 511 bytes.");
}

TEST_F(DestinationDialogs, SendToStartsInTheCallersFolderAndModeOneAsksThePasswordAlone) {
    SendToDlg shortFolder(nullptr, nullptr, 1, true, "/x");
    // The folder "/x" is not taken over and the field stays empty, while the temporary folder
    // below is used as it is.
    EXPECT_EQ(shortFolder.LocationEdit()->GetValue(), "");
    SendToDlg decrypted(nullptr, nullptr, 1, true, dir.path());
    decrypted.Show();
    EXPECT_EQ(decrypted.LocationEdit()->GetValue(), wxString::FromUTF8(dir.path()));
    EXPECT_EQ(decrypted.HeaderText()->GetLabel(),
              "Send Decrypted copies of your files to another location.");
    EXPECT_FALSE(Shown(&decrypted, IDC_RANDOM));
    EXPECT_FALSE(Shown(&decrypted, 6002));
    EXPECT_FALSE(Shown(&decrypted, 6003));
    // Mode 1 has no field for a name either, so the result can only be a folder.
    EXPECT_FALSE(Shown(&decrypted, 1051));
    EXPECT_TRUE(Shown(&decrypted, 6001));
    Type(&decrypted, 6001, "abcdef");
    // Typed into the hidden confirmation on purpose: the texts differ, and OnOK must still accept,
    // because mode 1 does not compare them.
    Type(&decrypted, 6002, "something else");
    decrypted.OnOK();
    EXPECT_EQ(decrypted.GetReturnCode(), wxID_OK);
    // The field held the folder without a '/', and the finished path has one.
    EXPECT_EQ(decrypted.GetPath(), dir.path() + "/");
    // Browsing sets the location with a '/' at its end.
    TestSupport::ScopedFolderPicker picker(dir.path());
    SendToDlg browsing(nullptr, nullptr, 0, true, "");
    TestSupport::ClickButton(browsing.FindWindow(10055));
    // Must stop the test if the picker was not called, since the next line reads its first call.
    ASSERT_EQ(picker.Calls().size(), 1u);
    EXPECT_EQ(picker.Calls()[0].title, "Choose location");
    // Browsing adds the '/' in the field itself, whereas the folder given to the constructor above
    // was shown unchanged.
    EXPECT_EQ(browsing.LocationEdit()->GetValue(), wxString::FromUTF8(dir.path() + "/"));
}

TEST_F(DestinationDialogs, PrefillOnlyWhenAskedAndAKeyFileClosesTheDialog) {
    RegistrySettings::Instance().CachePassword = 0;
    // This cache asks for pre-filling always but holds no password, so there is nothing to fill
    // in.
    Tresora::Security::CredentialCache empty(true);
    ZipDlg fromEmpty(nullptr, &empty, 4, true);
    EXPECT_EQ(fromEmpty.PasswordEdit()->GetValue(), "");
    Tresora::Security::CredentialCache cache(false);
    cache.Set("cached-secret", "cached hint");
    // Now the cache holds a password, but neither its own flag nor the setting asks for
    // pre-filling.
    EXPECT_EQ(ZipDlg(nullptr, &cache, 4, true).PasswordEdit()->GetValue(), "");
    RegistrySettings::Instance().CachePassword = 1;
    ZipDlg filled(nullptr, &cache, 4, true);
    EXPECT_EQ(filled.PasswordEdit()->GetValue(), "cached-secret");
    EXPECT_EQ(filled.ConfirmationEdit()->GetValue(), "cached-secret");
    EXPECT_EQ(filled.HintEdit()->GetValue(), "cached hint");
    // The same cache and setting as just above. Only the last argument differs: a dialog that asks
    // for no password must not load one into its hidden field.
    EXPECT_EQ(ZipDlg(nullptr, &cache, 4, false).PasswordEdit()->GetValue(), "");
    // Put back to 0, because the settings object is shared with the tests that follow.
    RegistrySettings::Instance().CachePassword = 0;

    const std::string file = dir / "key";
    TestSupport::WriteFile(file, "key material");
    CString key, error;
    ASSERT_TRUE(KeyTextFromFile(file, key, error));
    TestSupport::ScopedFilePicker picker({file});
    CString path, hint;
    Tresora::Platform::Secret password;
    // The location and the name have to be typed before the click. Accepting the key file closes
    // this dialog too, so there is no later chance to enter them.
    driver.Queue([&](wxDialog* d) {
        Type(d, IDC_LOCATION, dir.path());
        Type(d, 1051, "report");
        TestSupport::ClickButton(d->FindWindow(6004));
        return d->GetReturnCode();
    });
    // Takes the second dialog, which opens during the click above. That click returns only after
    // this step has accepted the file.
    driver.Queue([](wxDialog* keyFile) {
        TestSupport::ClickButton(keyFile->FindWindow(1006));
        return ClickAndReturn(keyFile, 1008);
    });
    EXPECT_TRUE(GetZip(nullptr, 4, true, path, password, hint));
    // Leaving through the key file still builds the finished path, ending included, just as OK
    // does.
    EXPECT_EQ(path, dir.path() + "/report.zip");
    // The password is the key text that KeyTextFromFile made from the file above, although nothing
    // was typed into the password field.
    EXPECT_EQ(password.View(), key);
}

}  // namespace
