// The change-password dialog, the generator and the on-screen keyboard under a virtual
// display.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <cstring>
#include <fstream>
#include <thread>

#include "platform/Prompt.h"
#include "portico/KeyFileModel.h"
#include "portico/Portico.h"
#include "portico/ui/CChangePasswordDlg.h"
#include "portico/ui/CDimEditCtrl.h"
#include "portico/ui/CXGradientZoneBar.h"
#include "portico/ui/DialogCommon.h"
#include "portico/ui/PasswordGeneratorDlg.h"
#include "portico/ui/VirtualKeyboardDlg.h"
#include "tests/portico/ui/DialogDriver.h"
#include "tests/portico/ui/DialogLibraryTest.h"
#include "tests/support/TempDir.h"

using namespace Tresora::UI;
using Tresora::Platform::ScopedPrompt;
using Tresora::Platform::ScriptedPrompt;
using TestSupport::Child;
using TestSupport::ClickAndReturn;
using TestSupport::Type;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class Dialogs : public TestSupport::DialogLibraryTest {};

// The first dialog is wrong twice, in its current password and in a confirmation that differs from
// the new one. Exactly one message, about the original password, shows that this check comes first
// and stops the rest.
TEST_F(Dialogs, ChangePasswordChecksTheCurrentPasswordFirstAndReturnsAllThree) {
    CChangePasswordDlg dialog(nullptr, 2, 0);
    dialog.Show();
    EXPECT_EQ(dialog.HeaderText()->GetLabel(),
              "Change the password of all files and your master password");
    Type(&dialog, 11175, "abc");
    Type(&dialog, 6001, "newpass1");
    Type(&dialog, 6002, "different");
    dialog.OnOK();
    ASSERT_EQ(prompt->Requests().size(), 1u);
    EXPECT_EQ(prompt->Requests()[0].text, "Invalid original password");
    EXPECT_NE(dialog.GetReturnCode(), wxID_OK);

    // The three results start with different filler values, so a result that was not written, or
    // was swapped with another, shows up.
    Tresora::Platform::Secret newPassword("x"), current("z");
    CString hint = "y";
    driver.Queue([](wxDialog* d) {
        Type(d, 11175, "old-secret");
        // The new password may equal the current one: these details are accepted as they are.
        Type(d, 6001, "old-secret");
        Type(d, 6002, "old-secret");
        Type(d, 6003, "same again");
        return ClickAndReturn(d, wxID_OK);
    });
    EXPECT_TRUE(GetChangePasswordDetails(eChangeSelectedFiles, 0, newPassword, hint, current));
    EXPECT_EQ(newPassword.View(), "old-secret");
    EXPECT_EQ(hint, "same again");
    EXPECT_EQ(current.View(), "old-secret");
    driver.Queue([](wxDialog* d) { return ClickAndReturn(d, wxID_CANCEL); });
    EXPECT_FALSE(GetChangePasswordDetails(eChangeMasterPassword, 0, newPassword, hint, current));
    // Cancel must leave the caller's values alone, so the hint is still the one from the accepted
    // dialog.
    EXPECT_EQ(hint, "same again");
}

// Each of the two key file buttons opens a further dialog. Its text must equal what
// KeyTextFromFile makes of the same file, and for the new password it also fills the confirmation
// and the hint.
TEST_F(Dialogs, ChangePasswordTakesKeyFilesForBothPasswords) {
    TestSupport::TempDir dir;
    const CString file = dir.path() + "/key";
    std::ofstream(file) << "some key material";
    CString key, error;
    ASSERT_TRUE(KeyTextFromFile(file, key, error));
    TestSupport::ScopedFilePicker picker({file});
    CChangePasswordDlg dialog(nullptr, 0, 0);
    dialog.Show();
    std::vector<bool> verificationShown;
    auto useKey = [&](wxDialog* keyFile) {
        // Noted while the key file dialog is open: the confirmation field shows for the new
        // password (6004) but not for the current one (6010), hence true, then false.
        verificationShown.push_back(keyFile->FindWindow(6002)->IsShown());
        TestSupport::ClickButton(keyFile->FindWindow(1006));
        return ClickAndReturn(keyFile, 1008);
    };
    driver.Queue(useKey);
    TestSupport::ClickButton(dialog.FindWindow(6004));
    driver.Queue(useKey);
    TestSupport::ClickButton(dialog.FindWindow(6010));
    EXPECT_EQ(verificationShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(dialog.NewEdit()->GetValue(), key);
    EXPECT_EQ(dialog.ConfirmationEdit()->GetValue(), key);
    EXPECT_EQ(dialog.HintEdit()->GetValue(), "Created from file");
    EXPECT_EQ(dialog.CurrentEdit()->GetValue(), key);
    // The dialog stays open after a key file.
    EXPECT_TRUE(dialog.IsShown());
}

// Replaces the random source with a counter taken modulo the bound, which makes every password
// predictable. The rest of the test takes wrong lengths and an empty choice of classes through the
// same dialog.
TEST_F(Dialogs, GeneratorOnAFixedSource) {
    uint32_t next = 0;
    PasswordGeneratorDlg dialog(nullptr, false, [&](uint32_t bound) { return next++ % bound; });
    dialog.Show();
    // Upper, lower and numbers at start, length 12: class draws 0,2,4,... over 3 classes and
    // character draws 1,3,5,...
    EXPECT_EQ(dialog.PasswordField()->GetValue(), "B3fH9lN5rT1x");
    EXPECT_FALSE(dialog.ClassBox(ClassSymbols)->GetValue());
    dialog.LengthEdit()->SetValue("5");
    EXPECT_EQ(dialog.PasswordField()->GetValue(), "Invalid password");
    EXPECT_TRUE(prompt->Requests().empty());  // typing shows no box
    // The same length of 5 that was only marked in the field while typing is now reported in a
    // box, because the user asked for a password.
    TestSupport::ClickButton(dialog.FindWindow(1005));
    ASSERT_EQ(prompt->Requests().size(), 1u);
    EXPECT_EQ(prompt->Requests()[0].text, "Password must be at least 6 characters long");
    dialog.SetReturnCode(0);
    dialog.OnOk();
    EXPECT_EQ(dialog.GetReturnCode(), 0);  // no OK after a failed generation
    dialog.LengthEdit()->SetValue("x");
    EXPECT_EQ(dialog.PasswordField()->GetValue(), "Invalid password");
    // Setting the spin control's value sends no event, so the event is sent by hand, with the
    // position set in both places. It also brings the dialog back from the invalid length "x".
    wxSpinEvent spin(wxEVT_SPIN, 1016);
    spin.SetPosition(100);
    dialog.Spin()->SetValue(100);
    dialog.Spin()->ProcessWindowEvent(spin);
    EXPECT_EQ(dialog.PasswordField()->GetValue().length(), 100u);
    for (int c = 0; c < kGeneratorClassCount; ++c) {
        // Clearing a box this way sends no event, so no message appears until the single click
        // event below, which brings the count from 1 to 2.
        dialog.ClassBox(c)->SetValue(false);
    }
    wxCommandEvent click(wxEVT_CHECKBOX, 1001);
    click.SetEventObject(dialog.ClassBox(0));
    dialog.ClassBox(0)->ProcessWindowEvent(click);
    ASSERT_EQ(prompt->Requests().size(), 2u);
    EXPECT_EQ(prompt->Requests()[1].text,
              "You must select at least one of Uppercase, Lowercase, Number or Symbol");
}

// With true as the last argument the OK button reads Close, 1007 is hidden, and accepting both
// returns the password and puts it on the clipboard. With false, 1007 is the way to give up, and
// the password passed in stays as it was.
TEST_F(Dialogs, CloseModeCopiesThePasswordToTheClipboard) {
    Tresora::Platform::Secret password("unchanged");
    driver.Queue([](wxDialog* d) {
        EXPECT_EQ(d->FindWindow(wxID_OK)->GetLabel(), "Close");
        EXPECT_FALSE(d->FindWindow(1007)->IsShown());
        // ChangeValue sends no text event; the field's text at the moment of closing is what must
        // be returned.
        Child<wxTextCtrl>(d, 1009)->ChangeValue("Clip-board-1");
        return ClickAndReturn(d, wxID_OK);
    });
    EXPECT_TRUE(CreateRandomPassword(nullptr, password, true));
    EXPECT_EQ(password.View(), "Clip-board-1");
    // The clipboard has to be open before it is read and closed afterwards, or others cannot use
    // it.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTextDataObject data;
    EXPECT_TRUE(wxTheClipboard->GetData(data));
    wxTheClipboard->Close();
    EXPECT_EQ(data.GetText(), "Clip-board-1");
    driver.Queue([](wxDialog* d) { return ClickAndReturn(d, 1007); });
    EXPECT_FALSE(CreateRandomPassword(nullptr, password, false));
    EXPECT_EQ(password.View(), "Clip-board-1");
}

// Follows one keyboard from "abc" through plain and shifted keys up to its length limit, then
// switches the masking.
TEST_F(Dialogs, KeyboardKeysShiftAndLimit) {
    VirtualKeyboardDlg keyboard(nullptr, "abc", -1, -1, false);
    keyboard.Show();
    EXPECT_TRUE(keyboard.GetEdit()->IsMasked());
    EXPECT_EQ(keyboard.FindWindow(12002)->GetLabel(), "1");
    TestSupport::ClickButton(keyboard.FindWindow(12014));
    EXPECT_EQ(keyboard.GetEdit()->GetValue(), "abcq");
    TestSupport::ClickButton(keyboard.FindWindow(12048));
    EXPECT_EQ(keyboard.FindWindow(12002)->GetLabel(), "!");
    // In a wx button label a single & marks a shortcut letter, so the & key needs it doubled to
    // show one.
    EXPECT_EQ(keyboard.FindWindow(12008)->GetLabel(), "&&");
    TestSupport::ClickButton(keyboard.FindWindow(12014));
    // Shift stays on after a key: both clicks give a capital Q, where a one-time shift would give
    // "Qq".
    TestSupport::ClickButton(keyboard.FindWindow(12014));
    EXPECT_EQ(keyboard.GetEdit()->GetValue(), "abcqQQ");
    EXPECT_EQ(Child<wxStaticText>(&keyboard, 6005)->GetLabel(), "Password : Very Weak");
    // At 256 characters the q key adds nothing, but key 12050 still adds one and brings the length
    // to 257.
    keyboard.GetEdit()->SetValue(wxString(256, 'x'));
    TestSupport::ClickButton(keyboard.FindWindow(12014));
    EXPECT_EQ(keyboard.GetEdit()->GetValue().length(), 256u);
    TestSupport::ClickButton(keyboard.FindWindow(12050));
    EXPECT_EQ(keyboard.GetEdit()->GetValue().length(), 257u);
    // Show Password changes the setting for every dialog.
    wxCheckBox* show = Child<wxCheckBox>(&keyboard, 12051);
    // SetValue sends no event, so the handler that unmasks the field and stores the choice is
    // reached through the event below.
    show->SetValue(true);
    wxCommandEvent toggle(wxEVT_CHECKBOX, 12051);
    toggle.SetEventObject(show);
    show->ProcessWindowEvent(toggle);
    EXPECT_FALSE(keyboard.GetEdit()->IsMasked());
    EXPECT_EQ(ShowPasswordSetting().read(), 1u);
}

// Pins down what the caller finds in its buffer: the text after OK, which may be empty, and "-"
// when there is no result. The two must stay distinct, or a cancelled keyboard would look like an
// emptied password.
TEST_F(Dialogs, KeyboardExportContract) {
    std::array<char, 512> result{};
    auto run = [&](std::function<int(wxDialog*)> handler, int y = 10) {
        // Filled with z before each call, so text left from the previous run cannot pass for a
        // result and a missing terminator shows.
        std::memset(result.data(), 'z', result.size());
        driver.Queue(std::move(handler));
        ShowVirtualKeyboardAndGetResult("abc", result.data(), 10, y);
        return std::string(result.data());
    };
    EXPECT_EQ(run([](wxDialog* d) { return ClickAndReturn(d, wxID_CANCEL); }), "-");
    EXPECT_EQ(run([](wxDialog* d) {
                  TestSupport::ClickButton(d->FindWindow(12014));
                  return ClickAndReturn(d, wxID_OK);
              }),
              "abcq");
    EXPECT_EQ(run([](wxDialog* d) {
                  Type(d, 12052, "");
                  return ClickAndReturn(d, wxID_OK);
              }),
              "");
    // Over 511 bytes: OK is refused with a message, never cut.
    EXPECT_EQ(run([](wxDialog* d) {
                  // 600 one-byte characters cannot fit in 512 bytes with the terminator. The
                  // refused OK leaves the dialog open, so the same handler has to cancel it, and
                  // the result is "-".
                  Child<CDimEditCtrl>(d, 12052)->SetValue(wxString(600, 'p'));
                  EXPECT_NE(ClickAndReturn(d, wxID_OK), wxID_OK);
                  return ClickAndReturn(d, wxID_CANCEL);
              }),
              "-");
    ASSERT_EQ(prompt->Requests().size(), 1u);
    EXPECT_NE(prompt->Requests()[0].text.find("511 bytes"), std::string::npos);
    // The window stays on the display's client area, also near its top edge.
    EXPECT_EQ(run([](wxDialog* d) {
                  EXPECT_GE(d->GetPosition().y, 0);
                  EXPECT_GE(d->GetPosition().x, 0);
                  return ClickAndReturn(d, wxID_CANCEL);
              }, -400),
              "-");
    // Off the main thread nothing is shown.
    std::memset(result.data(), 'z', result.size());
    // No handler is queued and the buffer still holds z, so the "-" must come from the call
    // itself. The join makes the buffer ready to read.
    std::thread([&] { ShowVirtualKeyboardAndGetResult("abc", result.data(), 0, 0); }).join();
    EXPECT_STREQ(result.data(), "-");
}

}  // namespace
