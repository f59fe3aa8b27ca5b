// The logon area's windows under a virtual display.
#include <gtest/gtest.h>

#include <set>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/propgrid/propgrid.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/accounts/AccountFile.h"
#include "app/accounts/AccountStore.h"
#include "app/accounts/ui/AccountUi.h"
#include "app/accounts/ui/LogonDlg.h"
#include "core/ui/SmallControls.h"
#include "core/ui/UiResources.h"
#include "app/accounts/ui/AccountUiResources.h"
#include "app/accounts/ui/NewUserDlg.h"
#include "app/accounts/ui/OpenFilesDlg.h"
#include "app/accounts/ui/PropertiesDlg.h"
#include "app/accounts/ui/ResetPasswordDlg.h"
#include "app/accounts/ui/SingleSignOnDlg.h"
#include "app/accounts/ui/TimeoutSettingsDlg.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "tests/portico/ui/DialogDriver.h"
#include "tests/support/TempDir.h"

using namespace Tresora::UI;
namespace A = Tresora::Accounts;
using TestSupport::DialogDriver;

namespace {

// Answers a message box with OK and keeps its text.
DialogDriver::Handler Box(std::vector<std::string>& seen) {
    // The handler keeps a reference to seen, so the vector must outlive the queue. Another kind of
    // dialog leaves a marker text, which makes the later comparison fail.
    return [&seen](wxDialog* d) {
        auto* box = dynamic_cast<wxMessageDialog*>(d);
        seen.push_back(box ? box->GetMessage().utf8_string() : "(not a message box)");
        return int(wxID_OK);
    };
}

// Goes straight to the window's handler and is processed before the call returns, so neither
// keyboard focus nor an event loop is needed. A char hook is what a dialog gets before the focused
// control sees the key.
void PressKey(wxWindow* window, int key) {
    wxKeyEvent e(wxEVT_CHAR_HOOK);
    e.m_keyCode = key;
    e.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(e);
}

class AccountDialogs : public ::testing::Test {
protected:
    // Events left over from a test's dialogs are handled here, not in the middle of the next test.
    void TearDown() override { TestSupport::RunPendingEvents(); }
    DialogDriver driver;
    std::vector<std::string> seen;
};

TEST_F(AccountDialogs, LogonLocksOutAfterFiveWrongAndEndsOnATimer) {
    TestSupport::TempDir dir;
    const std::string folder = dir / "Tresora2Professional";
    ASSERT_EQ(A::WriteAccountFile(folder, "right password", ""), 0);
    LogonDlg dlg(nullptr, folder, 50);
    dlg.Show();
    PressKey(&dlg, WXK_ESCAPE);  // swallowed
    EXPECT_TRUE(dlg.IsShown());
    // All six answers must wait in the queue before the first Enter, because each box opens and is
    // answered inside the key handling: five for wrong passwords, the sixth for the lockout.
    for (int i = 0; i < 6; ++i) driver.Queue(Box(seen));
    for (int i = 0; i < 6; ++i) {
        dlg.PasswordField()->SetValue("wrong");
        PressKey(&dlg, WXK_RETURN);  // Enter is LOGIN
    }
    ASSERT_EQ(seen.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seen[i], A::LogonController::kIncorrect);
    EXPECT_NE(seen[5].find("Too many logon attempts."), std::string::npos);
    // The dialog hides as soon as the lockout box is answered, but its return code arrives only
    // with the timer, so events have to run until then.
    EXPECT_FALSE(dlg.IsShown());
    EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return dlg.GetReturnCode() == wxID_CANCEL; }));
}

TEST_F(AccountDialogs, LogonAcceptsTheRightPassword) {
    TestSupport::TempDir dir;
    const std::string folder = dir / "Tresora2Professional";
    ASSERT_EQ(A::WriteAccountFile(folder, "right password", ""), 0);
    LogonDlg dlg(nullptr, folder);
    // Shown without a modal loop, so the test keeps control and reads the outcome from the return
    // code.
    dlg.Show();
    dlg.PasswordField()->SetValue("right password");
    TestSupport::ClickButton(dlg.LoginButton());
    EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
    EXPECT_EQ(dlg.GetPassword().View(), "right password");
}

// Where the display draws each pixel as two, the logon area's pictures (the key-file button's
// among them) are their drawings rendered at twice the size, not the small ones made larger.
TEST_F(AccountDialogs, PicturesAtTwiceTheSize) {
    for (const std::string name : {"button-keyfile", "button-ok", "choice-on", "flag-en", "warning"}) {
        const wxBitmap small = Tresora::UI::BitmapFromPng(FindAccountUiResource(name + ".png"));
        const wxBitmap large = Tresora::UI::BitmapFromPng(FindAccountUiResource(name + "@2x.png"));
        ASSERT_TRUE(small.IsOk() && large.IsOk()) << name;
        EXPECT_EQ(large.GetSize(), small.GetSize() * 2) << name;
        // A bundle holding only the small picture would also deliver the large size, by scaling.
        // Comparing the pixels, not just the sizes, tells the two apart.
        const wxBitmapBundle picture = AccountBitmap(name + ".png");
        EXPECT_TRUE(TestSupport::SameImage(picture.GetBitmap(large.GetSize()), large)) << name;
        EXPECT_TRUE(TestSupport::SameImage(picture.GetBitmap(small.GetSize()), small)) << name;
    }
}

// "I forgot my password" is the shared link control: its click reaches the dialog as the
// link's command, which runs the reset, and opens nothing else.
TEST_F(AccountDialogs, TheForgottenPasswordLinkRunsTheReset) {
    TestSupport::TempDir dir;
    const std::string folder = dir / "Tresora2Professional";
    ASSERT_EQ(A::WriteAccountFile(folder, "right password", ""), 0);
    LogonDlg dlg(nullptr, folder);
    int resets = 0;
    dlg.SetResetAction([&](wxWindow* parent) {
        // The dialog passes itself as the parent, so windows of the reset can open on top of it.
        EXPECT_EQ(parent, &dlg);
        ++resets;
    });
    dlg.Show();
    auto* link = dynamic_cast<CHyperlink*>(dlg.FindWindow(1045));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetLabel(), "I forgot my password");
    // The event is sent to the link and, being a command event, travels up to the dialog.
    wxHyperlinkEvent click(link, link->GetId(), link->GetURL());
    link->ProcessWindowEvent(click);
    // The action may run after the click has returned, so events are run until the count changes.
    EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return resets == 1; }));
}

TEST_F(AccountDialogs, FirstUserRefusesThenHandsOverToPasswordSettings) {
    auto& settings = RegistrySettings::Instance();
    // The settings outlive each test, so both values are set here and put back at the end.
    settings.Lingo = 0;
    settings.singleSignOn = 1;
    NewUserDlg dlg(nullptr);
    dlg.Show();
    EXPECT_EQ(dlg.CreateButton()->GetLabel(), "Next");
    // Kept for the round trip below: after the languages 1, 2 and 0 the button must have this size
    // again, so a widening that added up or was never undone would show.
    const wxSize englishOk = dlg.CreateButton()->GetSize();

    // Each advice of the strength box shows whole inside the dialog.
    auto* advice = dynamic_cast<wxStaticText*>(dlg.FindWindow(1055));
    ASSERT_NE(advice, nullptr);
    // The samples range from one letter to a long mixed password so that the advice changes along
    // the way. A label smaller than its best size would be cut off, and one reaching past the
    // dialog's right edge would be hidden.
    for (const char* typed : {"a", "password", "abc123", "Fair12", "G00d-Pass", "V3ry-Str0ng-Pa55!"}) {
        dlg.PasswordField()->SetValue(typed);
        EXPECT_GE(advice->GetSize().x, advice->GetBestSize().x) << typed;
        EXPECT_GE(advice->GetSize().y, advice->GetBestSize().y) << typed;
        EXPECT_LE(advice->GetScreenRect().GetRight(), dlg.GetScreenRect().GetRight()) << typed;
    }
    dlg.PasswordField()->SetValue("");

    dlg.SetLanguage(1);
    EXPECT_EQ(dlg.CancelButton()->GetLabel(), "Cancelar");
    // Five characters, one fewer than the minimum, and equal in both fields, so only the length
    // can be refused.
    dlg.PasswordField()->SetValue("12345");
    dlg.ConfirmationField()->SetValue("12345");
    driver.Queue(Box(seen));
    TestSupport::ClickButton(dlg.CreateButton());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "La contraseña debe tener como mínimo 6 caracteres");
    dlg.SetLanguage(2);
    dlg.SetLanguage(0);
    EXPECT_EQ(dlg.CreateButton()->GetSize(), englishOk);

    // Accepted, but the password settings are cancelled: "Lingo" is written all the same and
    // the first-user window is back.
    dlg.SetLanguage(3);
    dlg.PasswordField()->SetValue("123456");
    dlg.ConfirmationField()->SetValue("123456");
    // Queued before the click because the password settings open, and are answered, inside it.
    driver.Queue([](wxDialog* d) {
        auto* sso = dynamic_cast<SingleSignOnDlg*>(d);
        EXPECT_TRUE(sso);
        return int(wxID_CANCEL);
    });
    TestSupport::ClickButton(dlg.CreateButton());
    EXPECT_EQ((unsigned long)settings.Lingo, 3u);
    EXPECT_TRUE(dlg.IsShown());
    // Cancelling keeps the stored choice; only "Lingo" was written on the way.
    EXPECT_EQ((unsigned long)settings.singleSignOn, 1u);

    // The first-user window kept both fields, so a second click on the same button is enough. This
    // time the choice is changed and confirmed, which stores 0 and ends both windows with OK.
    driver.Queue([](wxDialog* d) {
        auto* sso = dynamic_cast<SingleSignOnDlg*>(d);
        sso->Select(false);
        sso->OnOK();
        // OnOK has already set the return code, so the handler passes that on instead of choosing
        // one itself.
        return sso->GetReturnCode();
    });
    TestSupport::ClickButton(dlg.CreateButton());
    EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
    EXPECT_EQ(dlg.GetPassword().View(), "123456");
    EXPECT_EQ((unsigned long)settings.singleSignOn, 0u);
    settings.Lingo = 0;
    settings.singleSignOn = 1;
}

TEST_F(AccountDialogs, PasswordSettingsModes) {
    auto& settings = RegistrySettings::Instance();
    settings.singleSignOn = 1;
    SingleSignOnDlg first(nullptr, 0);
    SingleSignOnDlg later(nullptr, 1);
    EXPECT_EQ(later.Heading()->GetLabel(), "Password settings");
    EXPECT_LT(later.GetSize().y, first.GetSize().y);  // no banner, no footnote
    later.Show();
    later.Select(false);
    // Select changes only the window; a cancelled choice never reaches the settings.
    TestSupport::ClickButton(later.FindWindow(wxID_CANCEL));
    EXPECT_EQ((unsigned long)settings.singleSignOn, 1u);
}

TEST_F(AccountDialogs, TimeoutRefusesZeroButStoresTheSwitch) {
    auto& settings = RegistrySettings::Instance();
    settings.timeout = 1;
    settings.timeouttime = 7;
    TimeoutSettingsDlg dlg(nullptr);
    dlg.Show();
    EXPECT_EQ(dlg.MinutesField()->GetValue(), "7");
    dlg.TurnOffBox()->SetValue(true);
    // ChangeValue sends no text event, unlike the SetValue used for the arrows below.
    dlg.MinutesField()->ChangeValue("");
    driver.Queue(Box(seen));
    dlg.OnSave();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Please enter a number of minutes greater than 0.");
    // The switch is written before the minutes are checked, so a refused save still turns the
    // time-out off and keeps the 7 minutes.
    EXPECT_EQ((unsigned long)settings.timeout, 0u);
    EXPECT_EQ((unsigned long)settings.timeouttime, 7u);
    dlg.MinutesField()->ChangeValue("9999");
    dlg.OnSave();
    EXPECT_EQ((unsigned long)settings.timeouttime, 9999u);
    // The upper limit binds the arrows, not the field: 9999 was stored as typed.
    EXPECT_EQ(dlg.Spin()->GetMax(), 4000);
    // The arrows start from what was typed, kept within their range.
    for (const auto& [typed, arrows] : {std::pair<const char*, int>{"1299", 1299}, {"9999", 4000},
                                        {"0", 1}, {"", 1}, {"12", 12}}) {
        // SetValue sends the text event from which the arrows take their position. 9999 is brought
        // down to 4000, while "0" and an empty field are brought up to 1.
        dlg.MinutesField()->SetValue(typed);
        EXPECT_EQ(dlg.Spin()->GetValue(), arrows) << typed;
    }
    settings.timeout = 1;
    settings.timeouttime = 1;
}

TEST_F(AccountDialogs, OpenFilesFollowTheProbe) {
    // Plays the part of the lock probe: a path in the set counts as open, and erasing it closes
    // the file. The list's lambda refers to this set, so the change is seen at the next refresh.
    std::set<std::string> held = {"/a.t2p", "/b.t2p"};
    OpenFileList list([&](const CString& p) { return held.count(p) > 0; });
    list.Add({"/a.t2p", "12/17/2026 06:00:00"});
    list.Add({"/b.t2p", "12/17/2026 06:01:00"});
    OpenFilesDlg dlg(nullptr, list);
    EXPECT_EQ(dlg.List()->GetItemCount(), 2);
    EXPECT_EQ(dlg.List()->GetItemText(1, 1), "12/17/2026 06:01:00");
    EXPECT_EQ(dlg.CountText()->GetLabel(), "Number of files open: 2");
    held.erase("/a.t2p");
    // Closing a file changes nothing on screen by itself; the refresh drops the record and updates
    // both the rows and the count.
    dlg.Refresh1();
    EXPECT_EQ(dlg.List()->GetItemCount(), 1);
    EXPECT_EQ(dlg.List()->GetItemText(0), "/b.t2p");
    EXPECT_EQ(dlg.CountText()->GetLabel(), "Number of files open: 1");
}

TEST_F(AccountDialogs, PropertiesGridAndViewButton) {
    TestSupport::TempDir dir;
    const std::string folder = dir / "acc";
    // The account file is itself an encrypted file with a hint, so it serves as the sample without
    // a separate encryption.
    ASSERT_EQ(A::WriteAccountFile(folder, "pw123456", "a hint"), 0);
    PropertiesDlg encrypted(nullptr, nullptr, folder, "T2PID0x1001.dat.t2p");
    EXPECT_TRUE(encrypted.ViewButton()->IsShown());
    wxPropertyGrid* grid = encrypted.Grid();
    EXPECT_EQ(grid->GetPropertyValueAsString("State"), "Encrypted");
    EXPECT_EQ(grid->GetPropertyValueAsString("Hint"), "a hint");
    EXPECT_EQ(grid->GetPropertyValueAsString("Algorithm"), "AES");
    EXPECT_FALSE(grid->GetProperty("Advanced")->IsExpanded());
    // A disabled property can be read but not edited.
    EXPECT_FALSE(grid->GetProperty("State")->IsEnabled());

    TestSupport::WriteFile(dir / "plain.txt", "text");
    PropertiesDlg plain(nullptr, nullptr, dir.path(), "plain.txt");
    EXPECT_FALSE(plain.ViewButton()->IsShown());
    EXPECT_EQ(plain.Grid()->GetPropertyValueAsString("State"), "Plain");
}

// The start-up's gate on the process's store: the first start creates the first user (and
// the password settings follow it); a later start asks the logon, as the library lock does
// after forgetting the password.
TEST_F(AccountDialogs, GateMakesTheFirstUserThenAsksTheLogon) {
    auto& store = A::AccountStore::Instance();
    auto& settings = RegistrySettings::Instance();
    ASSERT_FALSE(store.GetFolder().empty());
    // The gate chooses its window by whether this file exists, so a leftover one would bring up
    // the logon instead of the first user; the assertion ends the test before that.
    ASSERT_FALSE(store.AccountFileExists());
    settings.singleSignOn = 1;
    // Both handlers are queued before the gate starts, in the order the windows open. The second
    // one runs while the first is still inside its click, because the password settings open from
    // there.
    driver.Queue([&](wxDialog* d) {
        auto* first = dynamic_cast<NewUserDlg*>(d);
        seen.push_back(first ? "first user" : "?");
        // An unexpected window is cancelled, so the gate can end and the recorded "?" shows what
        // went wrong.
        if (!first) return int(wxID_CANCEL);
        first->PasswordField()->SetValue("first secret");
        first->ConfirmationField()->SetValue("first secret");
        return TestSupport::ClickAndReturn(d, first->CreateButton()->GetId());
    });
    driver.Queue([&](wxDialog* d) {
        auto* sso = dynamic_cast<SingleSignOnDlg*>(d);
        seen.push_back(sso ? "password settings" : "?");
        if (!sso) return int(wxID_CANCEL);
        sso->Select(false);
        sso->OnOK();
        return d->GetReturnCode();
    });
    EXPECT_TRUE(RunAccountLogonGate());
    EXPECT_TRUE(store.AccountFileExists());
    EXPECT_EQ(settings.singleSignOn.read(), 0u);
    // The first session is a logged-on one: what it keys (the secure notes) takes this
    // password, not an empty one.
    EXPECT_TRUE(store.IsLoggedOn());
    EXPECT_EQ(store.GetPassword().View(), "first secret");

    const auto logon = [&](const char* password) {
        // The password is captured by copy because the parameter is gone when the driver calls the
        // handler; everything else outlives the queue and is held by reference. A null password
        // stands for a cancelled logon.
        return [&, password](wxDialog* d) {
            auto* dlg = dynamic_cast<LogonDlg*>(d);
            seen.push_back(dlg ? "logon" : "?");
            if (!dlg || !password) return int(wxID_CANCEL);
            dlg->PasswordField()->SetValue(password);
            return TestSupport::ClickAndReturn(d, dlg->LoginButton()->GetId());
        };
    };
    // Logging off forgets the password but leaves the account file, so the gate now asks for the
    // logon.
    store.LogOff();
    driver.Queue(logon("first secret"));
    EXPECT_TRUE(RunAccountLogonGate());
    EXPECT_TRUE(store.IsLoggedOn());
    EXPECT_EQ(store.GetPassword().View(), "first secret");

    store.LogOff();
    driver.Queue(logon(nullptr));
    // A cancelled logon answers 4 and leaves no password in the cache.
    EXPECT_EQ(RunAccountLogon(), 4);
    EXPECT_FALSE(store.GetCredentialCache()->HasPassword());
    // Four windows in this order also prove that the first-user window did not come back after the
    // log-off.
    EXPECT_EQ(seen, (std::vector<std::string>{"first user", "password settings", "logon", "logon"}));
    settings.singleSignOn = 1;
}

// The reset window speaks the language of "Lingo"; a reset that is not confirmed changes
// nothing and leaves the window open.
TEST_F(AccountDialogs, ResetWindowInItsLanguageAndNotConfirmed) {
    TestSupport::TempDir dir;
    A::AccountStore store(dir / "acc");
    ASSERT_EQ(store.WriteAccountFile("old secret", ""), 0);
    // The whole encrypted file is kept, so that even a rewrite with the same password would show
    // up as changed bytes.
    const std::string before = TestSupport::ReadFile(store.GetAccountFilePath());
    auto& settings = RegistrySettings::Instance();
    settings.Lingo = 3;
    ResetPasswordDlg dlg(nullptr, store);
    // The language was taken while the dialog was being built. Setting "Lingo" back before it is
    // shown proves that the texts do not depend on a later read.
    settings.Lingo = 0;
    dlg.Show();
    EXPECT_EQ(dynamic_cast<wxStaticText*>(dlg.FindWindow(1046))->GetLabel(),
              wxString::FromUTF8("Restabeleça a sua senha mestra Tresora 2 Professional"));
    driver.Queue([&](wxDialog* d) {
        auto* box = dynamic_cast<wxMessageDialog*>(d);
        seen.push_back(box ? box->GetMessage().utf8_string() : "?");
        return int(wxID_NO);
    });
    // The question opens inside this click, and the queued handler answers it with No before the
    // call returns.
    TestSupport::ClickButton(dlg.FindWindow(1020));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Tem certeza de que deseja redefinir sua senha mestra? Esta operação "
                       "não pode ser desfeita.");
    EXPECT_TRUE(dlg.IsShown());
    EXPECT_EQ(TestSupport::ReadFile(store.GetAccountFilePath()), before);
}

}  // namespace
