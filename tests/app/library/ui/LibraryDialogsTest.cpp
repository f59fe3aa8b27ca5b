/*
 * Drives the backup/restore dialog and the import dialog without running them modally: a test
 * builds the dialog, fills its child controls by id and calls the handlers behind the buttons
 * directly. Messages meant for the user go to a scripted prompt that answers Ok, so their texts
 * can be compared in order. Results are then read from the files on disk, the dialog's return code
 * or a recording import host. The fixture gives each test its own temporary account folder holding
 * a tree file and a library file.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <regex>

#include "app/library/ArchiveWriter.h"
#include "app/library/LibraryBackup.h"
#include "app/library/LibraryStore.h"
#include "app/library/ui/BackupRestoreDlg.h"
#include "app/library/ui/ImportDlg.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "platform/Prompt.h"
#include "tests/support/ui/GuiTest.h"
#include "tests/support/TempDir.h"

namespace {

using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::ScriptedPrompt;
namespace fs = std::filesystem;

// Gives null when no child has the id or when the child is of another class. Callers dereference
// the result at once, so T has to match the control the dialog creates.
template <class T>
T* Child(wxWindow* parent, int id) {
    return dynamic_cast<T*>(parent->FindWindow(id));
}

CString Text(wxWindow* parent, int id) {
    return CString(Child<CDimEditCtrlLight>(parent, id)->GetValue().utf8_str());
}

class LibraryDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        account = dir / "account";
        fs::create_directories(account);
        WriteFile(account + "/" + kTreeFileName, "tree");
        WriteFile(account + "/" + kLibraryFileName, "library");
    }
    // The texts come in the order the prompts were raised, so comparing the whole vector also
    // catches a message that is missing, extra or out of turn.
    std::vector<CString> Texts() const {
        std::vector<CString> out;
        for (const auto& r : prompt->Requests()) out.push_back(r.text);
        return out;
    }
    TempDir dir;
    CString account;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>(PromptAnswer::Ok);
    // Declared after prompt because members are built in declaration order and this one takes the
    // pointer; on the way out it goes first, while prompt still exists.
    Tresora::Platform::ScopedPrompt scoped{prompt};
};

TEST_F(LibraryDialogs, BackupChecksItsFieldsThenMakesTheArchive) {
    BackupRestoreDlg dlg(nullptr, BackupRestoreDlg::Backup, account);
    // regex_match has to cover the whole text, so the suggested name is the prefix followed by
    // nothing but digits and hyphens.
    EXPECT_TRUE(std::regex_match(Text(&dlg, BackupRestoreDlg::IDC_FILENAME),
                                 std::regex("T2Library-[0-9-]+")));
    EXPECT_EQ(Child<wxButton>(&dlg, BackupRestoreDlg::IDC_ACTION)->GetLabel(), "Backup");
    EXPECT_TRUE(Child<wxWindow>(&dlg, BackupRestoreDlg::IDC_EXPLANATION)->IsShown());

    const CString dest = dir / "dest";
    fs::create_directories(dest);
    {
        TestSupport::ScopedFolderPicker picker(dest);
        dlg.OnBrowse();
        ASSERT_EQ(picker.Calls().size(), 1u);
        EXPECT_EQ(picker.Calls()[0].title, "Choose your backup location");
    }
    // Browsing stores the folder with a trailing slash. Further down the same folder is typed
    // without one, and the archive must land in it all the same.
    EXPECT_EQ(Text(&dlg, BackupRestoreDlg::IDC_LOCATION), dest + "/");

    auto* name = Child<CDimEditCtrlLight>(&dlg, BackupRestoreDlg::IDC_FILENAME);
    // The last one a long pasted name, judged without running out of stack.
    for (const std::string& bad : {std::string("a:b"), std::string("a/b"), std::string(),
                                   std::string(60000, 'a') + "+"}) {
        // The location is valid during this loop, so each of the four refusals is due to the name.
        // The long one has its bad character last, which means 60,000 good letters are passed
        // before it can be refused.
        name->SetValue(wxString::FromUTF8(bad));
        dlg.OnAction();
    }
    // Now the name is good and the folder does not exist, which leaves the location as the only
    // reason to refuse. The name also shows that space, hyphen, dot and underscore are accepted.
    Child<CDimEditCtrlLight>(&dlg, BackupRestoreDlg::IDC_LOCATION)->SetValue(wxString::FromUTF8(dir / "nowhere"));
    name->SetValue("my backup-1.x_y");
    dlg.OnAction();
    Child<CDimEditCtrlLight>(&dlg, BackupRestoreDlg::IDC_LOCATION)->SetValue(wxString::FromUTF8(dest));
    dlg.OnAction();
    // Six presses give six messages: four bad names, one missing folder, one success. A refusal
    // therefore leaves the dialog usable for the next try.
    EXPECT_EQ(Texts(), (std::vector<CString>{"Invalid backup filename", "Invalid backup filename",
                                             "Invalid backup filename", "Invalid backup filename",
                                             "Invaild destination folder",
                                             "Library files backed up."}));
    EXPECT_TRUE(fs::exists(dest + "/my backup-1.x_y.t2back"));
    EXPECT_EQ(dlg.GetReturnCode(), wxID_OK);
}

TEST_F(LibraryDialogs, RestoreHidesTheNameAndRestoresAChosenArchive) {
    const CString dest = dir / "dest";
    fs::create_directories(dest);
    ASSERT_TRUE(LibraryBackup(account, dest, "b").BackupQuietly());
    // Changed after the backup was made, so finding "library" in the file at the end proves that
    // the content came out of the archive.
    WriteFile(account + "/" + kLibraryFileName, "changed");

    BackupRestoreDlg restoreDlg(nullptr, BackupRestoreDlg::Restore, account);
    // Built only for comparison: the restore dialog must be shorter than this one, not merely have
    // blank space where the hidden controls were.
    BackupRestoreDlg backupDlg(nullptr, BackupRestoreDlg::Backup, account);
    EXPECT_FALSE(Child<wxWindow>(&restoreDlg, BackupRestoreDlg::IDC_FILENAME)->IsShown());
    EXPECT_FALSE(Child<wxWindow>(&restoreDlg, BackupRestoreDlg::IDC_FILENAME)->IsEnabled());
    EXPECT_FALSE(Child<wxWindow>(&restoreDlg, BackupRestoreDlg::IDC_EXPLANATION)->IsShown());
    EXPECT_LT(restoreDlg.GetSize().y, backupDlg.GetSize().y);
    EXPECT_EQ(Child<wxButton>(&restoreDlg, BackupRestoreDlg::IDC_ACTION)->GetLabel(), "Restore");

    restoreDlg.OnAction();  // nothing chosen yet
    {
        TestSupport::ScopedFilePicker picker({dest + "/b.t2back"});
        restoreDlg.OnBrowse();
        ASSERT_EQ(picker.Calls().size(), 1u);
        EXPECT_EQ(picker.Calls()[0].title, "Which backup do you want to restore?");
    }
    restoreDlg.OnAction();
    EXPECT_EQ(Texts(), (std::vector<CString>{"Invaild backup file", "Backup restored successfully."}));
    EXPECT_TRUE(restoreDlg.Restored());
    EXPECT_EQ(ReadFile(account + "/" + kLibraryFileName), "library");
}

// Stands in for the library behind the import dialog. It accepts every file and notes path and
// folder key, so a test can see which folder the dialog picked.
class RecordingHost : public ImportHost {
public:
    bool AddFileToFolder(const CString& path, const CString& key) override {
        added.emplace_back(path, key);
        return true;
    }
    void ShowFolder(const CString&) override {}
    void GetMasterCredentials(Tresora::Platform::Secret& password, CString& hint) override {
        password.Assign("master");
        hint = "";
    }
    void ShowSummary(const CString& message, const std::vector<ImportRow>&) override {
        summaries.push_back(message);
    }
    std::vector<std::pair<CString, CString>> added;
    std::vector<CString> summaries;
};

TEST_F(LibraryDialogs, ImportShowsTheFoldersMasksPasswordsAndUsesTheSelectedIndex) {
    RecordingHost host;
    // Both folders carry the same title, so a lookup by title could not tell them apart; only the
    // position in the list leads to the right key.
    const FolderTreeModel::FolderList folders{{"K1", "Same"}, {"K2", "Same"}};
    ImportDlg withPasswords(nullptr, host, folders, true, "");
    ImportDlg without(nullptr, host, folders, false, "");
    EXPECT_TRUE(Child<wxWindow>(&withPasswords, ImportDlg::IDC_PASSWORDS)->IsShown());
    EXPECT_FALSE(Child<wxWindow>(&without, ImportDlg::IDC_PASSWORDS)->IsShown());
    EXPECT_LT(without.GetSize().y, withPasswords.GetSize().y);
    EXPECT_FALSE(Child<wxWindow>(&without, ImportDlg::IDC_PROGRESS)->IsShown());

    auto* choice = Child<wxChoice>(&withPasswords, ImportDlg::IDC_DESTINATION);
    ASSERT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetString(1), "Same");

    withPasswords.AddPassword(Tresora::Platform::Secret("first secret"));
    withPasswords.AddPassword(Tresora::Platform::Secret("second"));
    // Reads the stored passwords afresh on each call. The list box shows masks only, so order and
    // removal have to be checked here.
    const auto texts = [&withPasswords] {
        std::vector<CString> out;
        for (const auto& p : withPasswords.Passwords()) out.emplace_back(p.View());
        return out;
    };
    auto* list = Child<wxListBox>(&withPasswords, ImportDlg::IDC_PASSWORDS);
    EXPECT_EQ(list->GetString(0), wxString::FromUTF8("\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2"));
    // The passwords have 12 and 6 characters but the same mask, so a row does not give away the
    // length.
    EXPECT_EQ(list->GetString(1), list->GetString(0));
    // Moves row 1 by -1, to row 0: "first secret", "second" becomes "second", "first secret".
    // Removing row 0 afterwards takes out "second".
    withPasswords.MovePassword(1, -1);
    EXPECT_EQ(texts(), (std::vector<CString>{"second", "first secret"}));
    withPasswords.RemovePassword(0);
    EXPECT_EQ(texts(), std::vector<CString>{"first secret"});
    EXPECT_EQ(list->GetCount(), 1u);

    // A project of one plain file imported into the second "Same".
    WriteFile(dir / "a.txt", "a");
    ArchiveWriter w;
    w.WriteI32(1);
    w.WriteString(dir / "a.txt");
    WriteFile(dir / "p.tvf", std::string(w.Bytes().begin(), w.Bytes().end()));
    Child<CDimEditCtrlLight>(&without, ImportDlg::IDC_PATH)->SetValue(wxString::FromUTF8(dir / "p.tvf"));
    // Index 1 is the second "Same", so the host must receive key K2.
    Child<wxChoice>(&without, ImportDlg::IDC_DESTINATION)->SetSelection(1);
    without.OnImport();
    ASSERT_EQ(host.added.size(), 1u);
    EXPECT_EQ(host.added[0].second, "K2");
    EXPECT_EQ(Texts(), std::vector<CString>{"1 files Successfully imported"});
    EXPECT_EQ(without.GetReturnCode(), wxID_OK);
}

}  // namespace
