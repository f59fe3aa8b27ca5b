// The password dialog of an encrypted file and the Open With list, driven as a user would.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "app/operations/GioEditLauncher.h"
#include "app/operations/OpenEncryptedFileModel.h"
#include "app/operations/ui/OpenEncryptedFileDlg.h"
#include "app/operations/ui/OpenWithDlg.h"
#include "core/progress/ProgressItem.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/SignalCloser.h"
#include "platform/Prompt.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/app/operations/ui/WrongPasswordFixture.h"
#include "tests/support/ui/GuiTest.h"
#include "tests/support/TempDir.h"

using Tresora::Operations::OpenEncryptedFileModel;
using Tresora::Operations::OpenWithList;
using Tresora::Operations::UI::OpenWithDlg;
using Tresora::UI::OpenEncryptedFileDlg;
using TestSupport::TempDir;
namespace fs = std::filesystem;

namespace {

// A file of size bytes, holes and all.
std::string SizedFile(const TempDir& dir, off_t size) {
    std::string path = dir / "big.t2p";
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
}

bool PasswordVisible(OpenEncryptedFileDlg& dlg) {
    GtkWidget* w = dlg.PasswordEdit()->GetTextCtrl()->GetHandle();
    return gtk_entry_get_visibility(GTK_ENTRY(w));
}

void SetShowPassword(bool on) {
    if (OpenEncryptedFileModel::ShowPassword() != on) OpenEncryptedFileModel::ToggleShowPassword();
}

struct Dialog {
    TempDir dir;
    std::unique_ptr<OpenEncryptedFileDlg> dlg;
    explicit Dialog(off_t size = 100) {
        dlg = std::make_unique<OpenEncryptedFileDlg>(SizedFile(dir, size));
        dlg->Show();
        TestSupport::RunPendingEvents();
    }
    ~Dialog() {
        dlg->Hide();
        dlg.reset();
        TestSupport::RunPendingEvents();
    }
    bool Ended() const { return dlg->GetReturnCode() == wxID_OK && !dlg->IsShown(); }
};

}  // namespace

// While the session runs, Cancel, Escape and the close box do nothing and the inputs are
// away; a failed session gives the dialog back for another try; Escape then closes it, and a
// session that ends as designed closes it too, and so does a logout once no session runs.
TEST(OpenEncryptedFileDlgTest, NothingClosesItWhileTheSessionRuns) {
    Dialog d;
    d.dlg->PasswordEdit()->SetValue("typed pw");
    int runs = 0;
    d.dlg->runSession = [&](wxWindow* parent, const CString&, Tresora::Platform::Secret password,
                            Tresora::UI::ProgressItem* bar) {
        ++runs;
        EXPECT_EQ(parent, d.dlg.get());
        EXPECT_EQ(password.View(), "typed pw");
        EXPECT_NE(bar, nullptr);
        EXPECT_TRUE(d.dlg->IsBusy());
        EXPECT_FALSE(d.dlg->OpenButton()->IsShown());
        EXPECT_FALSE(d.dlg->KeyFileButton()->IsEnabled());
        TestSupport::ClickButton(d.dlg->CancelButton());
        TestSupport::PressEscape(d.dlg.get());
        d.dlg->Close();
        TestSupport::RunPendingEvents();
        EXPECT_FALSE(d.Ended());
        return false;  // wrong password, say
    };
    TestSupport::ClickButton(d.dlg->OpenButton());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(d.Ended());
    EXPECT_TRUE(d.dlg->IsShown());
    EXPECT_FALSE(d.dlg->IsBusy());
    EXPECT_TRUE(d.dlg->OpenButton()->IsShown());
    EXPECT_TRUE(d.dlg->KeyFileButton()->IsEnabled());
    // Enter opens again: hiding Open had taken its default place.
    EXPECT_TRUE(gtk_widget_has_default(d.dlg->OpenButton()->GetHandle()));
    TestSupport::PressEscape(d.dlg.get());
    EXPECT_TRUE(d.Ended());

    Dialog again;
    again.dlg->runSession = [](wxWindow*, const CString&, Tresora::Platform::Secret, Tresora::UI::ProgressItem*) {
        return true;
    };
    TestSupport::ClickButton(again.dlg->OpenButton());
    EXPECT_TRUE(again.Ended());

    // A logout (SIGTERM, SIGHUP) lets a running session save back, then closes the dialog.
    Dialog third;
    Tresora::UI::SignalCloser closer;
    third.dlg->runSession = [&](wxWindow*, const CString&, Tresora::Platform::Secret, Tresora::UI::ProgressItem*) {
        Tresora::Batch::RequestSessionEnd();
        TestSupport::RunEventsUntil([] { return false; }, std::chrono::milliseconds(450));
        EXPECT_FALSE(third.Ended());
        return false;
    };
    TestSupport::ClickButton(third.dlg->OpenButton());
    EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return third.Ended(); }));
    Tresora::Batch::ClearSessionEndRequest();
}

// The file bar gets room from 5242001 bytes on, only while the session runs.
TEST(OpenEncryptedFileDlgTest, RoomForTheFileBarFromItsSizeOn) {
    for (off_t size : {off_t(0), off_t(5242000), off_t(5242001), off_t(64) << 20}) {
        const bool grows = size >= 5242001;
        Dialog d(size);
        const wxSize before = d.dlg->GetSize();
        d.dlg->runSession = [&](wxWindow*, const CString&, Tresora::Platform::Secret, Tresora::UI::ProgressItem*) {
            EXPECT_EQ(d.dlg->IsGrown(), grows) << size;
            EXPECT_EQ(d.dlg->ProgressArea()->IsShown(), grows) << size;
            EXPECT_EQ(d.dlg->GetSize().y > before.y, grows) << size;
            return false;
        };
        TestSupport::ClickButton(d.dlg->OpenButton());
        EXPECT_FALSE(d.dlg->ProgressArea()->IsShown()) << size;
        EXPECT_EQ(d.dlg->GetSize(), before) << size;
    }
}

// The key file fills the password; cancelled, the password stays. Either way the dialog
// follows the show-password setting the key-file dialog may have changed. The check box
// flips that setting.
TEST(OpenEncryptedFileDlgTest, KeyFileFillsThePasswordAndShowPasswordFollows) {
    SetShowPassword(false);
    Dialog d;
    EXPECT_FALSE(PasswordVisible(*d.dlg));
    d.dlg->PasswordEdit()->SetValue("before");
    struct Case {
        bool chosen;
        bool showAfter;
        const char* expected;
    };
    for (const Case& c : {Case{false, true, "before"}, Case{true, false, "0123abcd"},
                          Case{true, true, "0123abcd"}}) {
        d.dlg->keyFromFile = [&](wxWindow* owner, Tresora::Platform::Secret& key) {
            EXPECT_EQ(owner, d.dlg.get());
            SetShowPassword(c.showAfter);
            if (c.chosen) key.Assign("0123abcd");
            return c.chosen;
        };
        TestSupport::ClickButton(d.dlg->KeyFileButton());
        EXPECT_EQ(CString(d.dlg->PasswordEdit()->GetValue().utf8_str()), c.expected);
        EXPECT_EQ(d.dlg->ShowPasswordBox()->GetValue(), c.showAfter);
        EXPECT_EQ(PasswordVisible(*d.dlg), c.showAfter);
    }
    // The check box flips the stored setting at once and shows or masks the password.
    SetShowPassword(false);
    d.dlg->ShowPasswordBox()->SetValue(false);
    for (bool expected : {true, false}) {
        d.dlg->ShowPasswordBox()->SetValue(expected);
        wxCommandEvent click(wxEVT_CHECKBOX, OpenEncryptedFileDlg::kShowPasswordId);
        click.SetEventObject(d.dlg->ShowPasswordBox());
        d.dlg->ShowPasswordBox()->ProcessWindowEvent(click);
        EXPECT_EQ(OpenEncryptedFileModel::ShowPassword(), expected);
        EXPECT_EQ(PasswordVisible(*d.dlg), expected);
    }
}

// The real session behind Open: a wrong password is told with the hint and the dialog is
// back for another try; the file is untouched and nothing is left in the runtime folder.
TEST(OpenEncryptedFileDlgTest, WrongPasswordThroughTheRealSession) {
    TestSupport::WrongPasswordFixture file("notes.txt", "a hint");
    OpenEncryptedFileDlg dlg(file.path);
    dlg.Show();
    dlg.PasswordEdit()->SetValue("wrong-pw");
    TestSupport::ClickButton(dlg.OpenButton());
    file.ExpectToldAndNothingLeft();
    EXPECT_TRUE(dlg.IsShown());
    EXPECT_EQ(dlg.GetReturnCode(), 0);
    EXPECT_TRUE(dlg.OpenButton()->IsShown());
    dlg.Hide();
    TestSupport::RunPendingEvents();
}

// The Open With list: a listed program, a program file picked for "Other program...", and
// that picker cancelled, which keeps the list open.
TEST(OpenWithDlgTest, ChoosesAListedOrAnyProgram) {
    struct Case {
        int row;
        std::vector<CString> picked;
        bool ends;
        const char* desktopId;
        const char* program;
    };
    const Case cases[] = {
        {1, {}, true, "b.desktop", ""},
        {2, {"/usr/local/bin/ed"}, true, "", "/usr/local/bin/ed"},
        {2, {}, false, "", ""},
    };
    for (const Case& c : cases) {
        OpenWithDlg dlg(nullptr, "notes.txt",
                        OpenWithList({{"a.desktop", "Alpha"}, {"b.desktop", "Beta"}}));
        ASSERT_EQ(dlg.List()->GetCount(), 3u);
        EXPECT_EQ(dlg.List()->GetString(2), "Other program...");
        dlg.Show();
        TestSupport::ScopedFilePicker picker(c.picked);
        dlg.List()->SetSelection(c.row);
        TestSupport::ClickButton(dlg.OkButton());
        EXPECT_EQ(picker.Calls().size(), c.row == 2 ? 1u : 0u);
        EXPECT_EQ(dlg.GetReturnCode() == wxID_OK, c.ends) << c.row;
        EXPECT_EQ(dlg.Choice().desktopId, c.desktopId);
        EXPECT_EQ(dlg.Choice().program, c.program);
        dlg.Hide();
    }
    TestSupport::RunPendingEvents();
}
