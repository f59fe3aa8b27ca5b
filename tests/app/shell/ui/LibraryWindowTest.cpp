// The main window over a real account folder: the library view and its files wired in.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/ribbon/bar.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <filesystem>

#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>

#include "app/accounts/ui/OpenFilesDlg.h"
#include "app/accounts/ui/PropertiesDlg.h"
#include "app/accounts/ui/SingleSignOnDlg.h"
#include "app/accounts/ui/TimeoutSettingsDlg.h"
#include "app/library/AccountLibraryFiles.h"
#include "app/shell/CommandIds.h"
#include "app/shell/Profile.h"
#include "app/shell/ui/CMainFrame.h"
#include "core/engine/EncryptBuffer.h"
#include "core/settings/CipherSettings.h"
#include "core/settings/RegistrySettings.h"
#include "app/notes/NotesDocument.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "platform/Prompt.h"
#include "app/library/ui/BackupRestoreDlg.h"
#include "app/notes/ui/SecureNotesListDlg.h"
#include "app/notes/ui/SecureNotesLocationDlg.h"
#include "app/shell/ui/LibraryViewHost.h"
#include "tests/app/shell/ui/NoIdleTime.h"
#include "app/shell/StartupWorker.h"
#include "core/settings/CRegValueBase.h"
#include "tests/core/net/TestHttpServer.h"
#include "tests/portico/ui/DialogDriver.h"
#include "tests/support/ui/GuiTest.h"
#include "tests/support/TempDir.h"
#include "core/library/FolderScanner.h"

using namespace Tresora::Shell;
using Tresora::UI::AccountLibraryFiles;
using Tresora::UI::CMainFrame;
using Tresora::UI::LibraryViewHost;
namespace fs = std::filesystem;

namespace {

struct Window {
    // The frame's windows call into the host until they are deleted, and a closed or destroyed
    // frame is deleted only when events next run: they run before the host goes.
    ~Window() { TestSupport::RunPendingEvents(); }

    std::unique_ptr<LibraryViewHost> host;
    CMainFrame* frame = nullptr;
};

void Open(Window& w, const CString& account, std::function<int()> logon = {}) {
    CMainFrame::Options o;
    o.startWorker = false;
    o.makePane = [&w, account, logon](wxWindow* parent, wxWindow*& window) -> LibraryPane* {
        auto* frame = static_cast<CMainFrame*>(wxGetTopLevelParent(parent));
        w.host = std::make_unique<LibraryViewHost>(account, frame->GetLibraryFrame());
        w.host->LockSeams().logon = logon;
        w.host->LockSeams().idle = ShellWindowTest::NoIdleTime();
        w.host->masterCredentials = [](Tresora::Platform::Secret& password, CString& hint) {
            password.Assign("master pw");
            hint = "the usual";
        };
        auto* pane = w.host->CreatePane(parent);
        window = pane;
        return pane;
    };
    o.makeView = [&w](wxWindow* parent, wxWindow*& window) -> MainView* {
        window = w.host->CreateWindow(parent);
        return w.host.get();
    };
    w.frame = new CMainFrame(o);
    wxTheApp->SetTopWindow(w.frame);
    w.frame->Show();
    w.frame->GetMainView()->ReloadLibrary();
    w.host->Controller().FinishLoad();  // the files are looked at beside the window
    TestSupport::RunPendingEvents();
}

// An account folder whose library holds one file in Documents.
void WriteLibraryOfOne(TestSupport::TempDir& dir, const CString& account) {
    fs::create_directories(account);
    TestSupport::WriteFile(dir / "report.t2p", "not really encrypted");
    AccountLibraryFiles files(account);
    CSADirRead model;
    CSADirRead::CSAFileEntry e;
    ASSERT_TRUE(FolderScanner::FileEntryOf(dir / "report.t2p", e));
    e.name = "report.t2p";
    e.folderKey = DocumentsFolderKey;
    model.addFileToLibrary(e, e.folderKey);
    ASSERT_TRUE(files.Save(files.LibraryPath(), model));
}

// The window loads the account's library into the list, shows its counts in the status bar
// and at closing writes the tree, the library and the dated backup.
TEST(LibraryWindow, LoadsTheAccountLibraryAndKeepsItAtClosing) {
    TestSupport::TempDir dir;
    const CString account = dir / "Tresora2Professional";
    WriteLibraryOfOne(dir, account);
    const std::string libraryBytes = TestSupport::ReadFile(account + "/Tresora2Professional.t2L");

    Window w;
    Open(w, account);
    wxWeakRef<wxFrame> alive(w.frame);
    EXPECT_TRUE(w.host->IsLibraryWritable());
    EXPECT_EQ(w.host->Controller().CurrentFolderKey(), DocumentsFolderKey);
    EXPECT_EQ(w.host->Controller().ShownList().size(), 1u);
    EXPECT_EQ(w.frame->m_wndStatusBar->GetStatusText(CMainFrame::kFieldCount), "Files (1)");

    // The tree pane is docked as the library view pane and answers the frame's folder
    // questions; a folder it shows reaches the view.
    auto* pane = dynamic_cast<Tresora::UI::ProjectView*>(
        w.frame->GetAuiManager().GetPane("LibraryView").window);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(w.frame->GetAuiManager().GetPane(pane).caption, "Library view");
    EXPECT_TRUE(w.frame->GetLibraryFrame().HasFolder(FavouritesFolderKey));
    EXPECT_FALSE(w.frame->GetLibraryFrame().HasFolder("no-such-key"));
    EXPECT_EQ(w.frame->GetSelectedFolderKey(), DocumentsFolderKey);
    pane->Controller().NotifyLibraryView(0, FavouritesFolderKey);
    EXPECT_EQ(w.host->Controller().CurrentFolderKey(), FavouritesFolderKey);
    // The program hands the pane its cloud side: the cloud commands are open.
    for (int command : {Tresora::UI::IdCloudProviders, Tresora::UI::IdCloudRefresh}) {
        wxUpdateUIEvent state(command);
        pane->ProcessWindowEvent(state);
        EXPECT_TRUE(state.GetSetEnabled() && state.GetEnabled()) << command;
    }

    // The view's busy display reaches the ribbon.
    w.frame->GetLibraryFrame().EnableInterface(false);
    EXPECT_FALSE(w.frame->GetRibbonBar()->IsEnabled());
    w.frame->GetLibraryFrame().EnableInterface(true);
    EXPECT_TRUE(w.frame->GetRibbonBar()->IsEnabled());

    EXPECT_TRUE(w.frame->Close(false));
    TestSupport::RunPendingEvents();
    EXPECT_FALSE(alive);
    FolderTreeModel defaults;
    defaults.BuildDefaultTree();
    EXPECT_EQ(TestSupport::ReadFile(account + "/Tresora2Professional.t2f"), defaults.ToXml());
    EXPECT_EQ(TestSupport::ReadFile(account + "/Tresora2Professional.t2L"), libraryBytes);
    size_t archives = 0;
    for (const auto& e : fs::directory_iterator(account + "/backups"))
        archives += e.path().filename().string().starts_with("T2Library-");
    EXPECT_EQ(archives, 1u);
}

// Closing over each outcome of the load: a first run (no library file yet) and a library read
// keep a file added in the session and make the exit backup; a library file that could not be
// read is left exactly as it was and no backup is made of it.
TEST(LibraryWindow, ClosingKeepsTheSessionUnlessTheLibraryFileWasUnreadable) {
    enum Start { Absent, Loaded, Unreadable };
    for (Start start : {Absent, Loaded, Unreadable}) {
        SCOPED_TRACE(int(start));
        TestSupport::TempDir dir;
        const CString account = dir / "Tresora2Professional";
        const CString library = account + "/Tresora2Professional.t2L";
        fs::create_directories(account);
        if (start == Loaded) WriteLibraryOfOne(dir, account);
        // A folder in its place: opened, but never read as a library.
        if (start == Unreadable) fs::create_directories(library);
        TestSupport::WriteFile(dir / "added.t2p", "not really encrypted");
        auto prompt = std::make_shared<Tresora::Platform::ScriptedPrompt>();
        Tresora::Platform::ScopedPrompt scoped(prompt);

        Window w;
        Open(w, account);
        EXPECT_EQ(w.host->IsLibraryWritable(), start != Unreadable);
        EXPECT_EQ(prompt->Count(), start == Unreadable ? 1u : 0u);
        ASSERT_TRUE(w.host->Controller().AddFile(dir / "added.t2p", true));
        EXPECT_TRUE(w.frame->Close(false));
        TestSupport::RunPendingEvents();

        const bool kept = start != Unreadable;
        EXPECT_EQ(fs::is_directory(library), !kept);
        EXPECT_EQ(fs::exists(account + "/backups"), kept);
        if (kept) {
            AccountLibraryFiles files(account);
            CSADirRead model;
            ASSERT_EQ(files.Load(library, model).status, AccountLibraryFiles::LoadStatus::Loaded);
            EXPECT_TRUE(model.findFileInList(dir / "added.t2p"));
            EXPECT_EQ(model.findFileInList(dir / "report.t2p"), start == Loaded);
        }
    }
}

// A backup made in a first run (no library file at start) holds what the session added: the
// library file is written before the dialog opens.
TEST(LibraryWindow, ABackupInAFirstRunSavesTheLibraryFirst) {
    TestSupport::TempDir dir;
    const CString account = dir / "Tresora2Professional";
    fs::create_directories(account);
    TestSupport::WriteFile(dir / "added.t2p", "not really encrypted");
    Window w;
    Open(w, account);
    ASSERT_TRUE(w.host->Controller().AddFile(dir / "added.t2p", true));
    ASSERT_FALSE(fs::exists(account + "/Tresora2Professional.t2L"));
    struct Cancelled : wxExpectModalBase<BackupRestoreDlg> {
        int OnInvoked(BackupRestoreDlg*) const override { return wxID_CANCEL; }
    };
    wxTEST_DIALOG(w.host->ShowBackupDialog(), Cancelled());
    AccountLibraryFiles files(account);
    CSADirRead model;
    ASSERT_EQ(files.Load(files.LibraryPath(), model).status, AccountLibraryFiles::LoadStatus::Loaded);
    EXPECT_TRUE(model.findFileInList(dir / "added.t2p"));
    w.frame->Destroy();
}

// The start-up worker answers through the flag the library view reads: a newer version on
// the server puts the "New version available" panel on the ribbon at the view's notice.
TEST(LibraryWindow, ANewerVersionFoundAtStartUpReachesTheRibbon) {
    TestSupport::TempDir dir;
    const CString account = dir / "Tresora2Professional";
    WriteLibraryOfOne(dir, account);
    TestHttpServer versions({200, "99999999|9.0.0.0|Tresora"});
    CRegString address("Software\\Tresora2Pro\\UpdateCheckUrl", CString(), 1);
    address = versions.Url("/latest7.txt");

    Window w;
    Open(w, account);
    auto hasPanel = [&] {
        for (const auto& panel : w.frame->GetRibbonModel().library.panels)
            if (panel.Find(CommandId(326))) return true;
        return false;
    };
    w.host->Controller().OnNoticeTimer();
    EXPECT_FALSE(hasPanel());
    StartupWorker worker;
    worker.Start(w.frame->GetMainView()->GetNewVersionFlag());
    ASSERT_TRUE(TestSupport::RunEventsUntil([&] { return worker.IsFinished(); }));
    worker.Stop();
    address = CString();
    ASSERT_EQ(versions.Requests().size(), 1u);
    w.host->Controller().OnNoticeTimer();
    EXPECT_TRUE(hasPanel());
    w.frame->Close(false);
    TestSupport::RunPendingEvents();
}

// The account commands of the ribbon open their windows on the view's state: the password
// settings (and the Change Password button that follows the choice), the time-out, the files
// open for editing, and the properties of the one selected file.
TEST(LibraryWindow, AccountCommandsOpenTheirWindows) {
    TestSupport::TempDir dir;
    const CString account = dir / "Tresora2Professional";
    fs::create_directories(account);
    TestSupport::WriteFile(dir / "report.t2p", "not really encrypted");
    auto& settings = RegistrySettings::Instance();
    settings.singleSignOn = 1;
    settings.timeouttime = 5;
    Window w;
    Open(w, account);
    w.host->AddDroppedFiles({dir / "report.t2p"});
    TestSupport::DialogDriver driver;
    std::vector<std::string> shown;
    const auto change = [&] {
        const auto& panel = w.frame->GetRibbonModel().library.panels[RibbonModel::kOperationsPanel];
        return panel.Find(CommandId(57349)) != nullptr;
    };

    driver.Queue([&](wxDialog* d) {
        auto* sso = dynamic_cast<Tresora::UI::SingleSignOnDlg*>(d);
        shown.push_back(sso ? "sso" : "?");
        if (sso) {
            sso->Select(false);
            sso->OnOK();
        }
        return d->GetReturnCode();
    });
    EXPECT_FALSE(change());
    w.frame->RunCommand(CommandId(57387));
    EXPECT_EQ(settings.singleSignOn.read(), 0u);
    EXPECT_TRUE(change());

    driver.Queue([&](wxDialog* d) {
        shown.push_back(dynamic_cast<Tresora::UI::TimeoutSettingsDlg*>(d) ? "timeout" : "?");
        return int(wxID_CANCEL);
    });
    w.frame->RunCommand(CommandId(57386));
    EXPECT_EQ(settings.timeouttime.read(), 5u);

    // A file whose session still rewrites it (gone for the moment) stays in the list.
    w.host->Controller().OpenFiles().Add({dir / "gone.t2p", "12/17/2026 08:00:00"});
    driver.Queue([&](wxDialog* d) {
        auto* open = dynamic_cast<Tresora::UI::OpenFilesDlg*>(d);
        shown.push_back(open ? "open files " + std::to_string(open->List()->GetItemCount()) : "?");
        return int(wxID_OK);
    });
    w.frame->RunCommand(CommandId(57376));

    // Properties only for exactly one selected file.
    driver.Queue([&](wxDialog* d) {
        auto* props = dynamic_cast<Tresora::UI::PropertiesDlg*>(d);
        shown.push_back(props ? "properties " + props->Grid()->GetPropertyValueAsString("Name")
                                                    .utf8_string()
                              : "?");
        return int(wxID_OK);
    });
    w.frame->RunCommand(CommandId(359));
    EXPECT_FALSE(driver.AllUsed());
    w.host->SelectAllShown(true);
    w.frame->RunCommand(CommandId(359));
    // The ribbon's Properties: where no file manager answers on the session bus, the same
    // window.
    driver.Queue([&](wxDialog* d) {
        shown.push_back(dynamic_cast<Tresora::UI::PropertiesDlg*>(d) ? "own properties" : "?");
        return int(wxID_OK);
    });
    const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string savedBus = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir / "no-bus").c_str(), 1);
    w.frame->RunCommand(CommandId(60155));
    if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");

    EXPECT_EQ(shown, (std::vector<std::string>{"sso", "timeout", "open files 1",
                                               "properties report.t2p", "own properties"}));
    EXPECT_TRUE(driver.AllUsed());
    settings.singleSignOn = 1;
    EXPECT_TRUE(w.frame->Close(false));
    TestSupport::RunPendingEvents();
}

// "Lock library" hides the window for the logon; a cancelled logon closes the program the
// normal way, so the tree and the dated backup are written.
TEST(LibraryWindow, LockWithACancelledLogonClosesNormally) {
    TestSupport::TempDir dir;
    const CString account = dir / "Tresora2Professional";
    WriteLibraryOfOne(dir, account);
    Window w;
    bool shownAtLogon = true;
    Open(w, account, [&] {
        shownAtLogon = w.frame->IsShown();
        return 4;
    });
    wxWeakRef<wxFrame> alive(w.frame);
    ASSERT_TRUE(w.host->Lock()->Timer().IsRunning());
    fs::remove(account + "/Tresora2Professional.t2f");
    w.frame->RunCommand(CommandId(57378));
    ASSERT_TRUE(TestSupport::RunEventsUntil([&] { return !alive; }));
    EXPECT_FALSE(shownAtLogon);
    EXPECT_TRUE(fs::exists(account + "/Tresora2Professional.t2f"));
    EXPECT_TRUE(fs::exists(account + "/backups"));
}

// A restore replaces the files under the window: the tree is read again, then the library,
// and the lock's timer runs again afterwards.
TEST(LibraryWindow, RestoreReloadsTheTreeThenTheLibrary) {
    TestSupport::TempDir dir;
    const CString account = dir / "Tresora2Professional";
    WriteLibraryOfOne(dir, account);
    Window w;
    Open(w, account);
    // What the restore would have put in place: a tree with one more folder and a library
    // with a file in it.
    FolderTreeModel restored;
    restored.LoadTree(account + "/Tresora2Professional.t2f");
    auto* folder = restored.InsertItem(LibraryTreeItem(1, "Restored", 0, CString()),
                                       restored.FindItemByKey(HomeFolderKey));
    const CString key = folder->record.key;
    ASSERT_EQ(restored.SaveTree(account + "/Tresora2Professional.t2f"), 0);
    TestSupport::WriteFile(dir / "old.t2p", "old");
    {
        AccountLibraryFiles files(account);
        CSADirRead model;
        ASSERT_EQ(files.Load(files.LibraryPath(), model).status,
                  AccountLibraryFiles::LoadStatus::Loaded);
        CSADirRead::CSAFileEntry e;
        ASSERT_TRUE(FolderScanner::FileEntryOf(dir / "old.t2p", e));
        e.name = "old.t2p";
        e.folderKey = key;
        model.addFileToLibrary(e, key);
        ASSERT_TRUE(files.Save(files.LibraryPath(), model));
    }
    // The dialog says it restored.
    struct Restored : wxExpectModalBase<BackupRestoreDlg> {
        int OnInvoked(BackupRestoreDlg*) const override { return wxID_OK; }
    };
    wxTEST_DIALOG(w.host->ShowRestoreDialog(), Restored());
    w.host->Controller().FinishLoad();
    EXPECT_TRUE(w.frame->GetLibraryFrame().HasFolder(key));
    EXPECT_TRUE(w.host->Controller().Model().findFileInList(dir / "old.t2p"));
    EXPECT_TRUE(w.host->Lock()->Timer().IsRunning());
    w.frame->Destroy();
    TestSupport::RunPendingEvents();
}

// The Notes page shows the notes panel in place of the header and list, hides the tree pane
// and remembers the panel; the Library page brings them back. The first time, the notes ask
// where their file lives; a cancelled question leaves the library showing.
TEST(LibraryWindow, NotesAndLibraryPanelsSwitchWithTheRibbon) {
    TestSupport::TempDir dir;
    const CString account = dir / "Tresora2Professional";
    WriteLibraryOfOne(dir, account);
    RegistrySettings::Instance().noteloc = CString("-");
    Window w;
    Open(w, account);
    auto* view = dynamic_cast<Tresora::UI::CTresoraView*>(
        w.frame->GetAuiManager().GetPane("View").window);
    ASSERT_NE(view, nullptr);
    enum Ask { NoQuestion, Cancel, AcceptAccountFolder };
    struct Step {
        int command;
        Ask ask;
        bool notes;
    };
    TestSupport::DialogDriver driver;
    for (const Step& step : {Step{CommandId(60167), Cancel, false},
                             Step{CommandId(60167), AcceptAccountFolder, true},
                             Step{CommandId(60173), NoQuestion, false},
                             Step{CommandId(60167), NoQuestion, true}}) {
        if (step.ask != NoQuestion)
            driver.Queue([&step](wxDialog* d) {
                auto* where = dynamic_cast<Tresora::UI::SecureNotesLocationDlg*>(d);
                if (!where) return int(wxID_ABORT);
                if (step.ask == Cancel) return int(wxID_CANCEL);
                where->SetMode(Tresora::NotesLocationMode::DefaultFolder);
                where->OnAccept();
                return d->GetReturnCode();
            });
        w.frame->RunCommand(step.command);
        EXPECT_TRUE(driver.AllUsed());
        TestSupport::RunPendingEvents();
        EXPECT_EQ(w.host->IsNotesPanelShown(), step.notes);
        EXPECT_EQ(view->NotesSlot()->IsShown(), step.notes);
        EXPECT_EQ(view->List().IsShown(), !step.notes);
        EXPECT_EQ(view->Header().SearchBox()->IsShown(), !step.notes);
        EXPECT_EQ(w.frame->GetAuiManager().GetPane("LibraryView").IsShown(), !step.notes);
        EXPECT_EQ(w.frame->GetRibbonBar()->GetActivePage(), step.notes ? 1 : 0);
        EXPECT_EQ(RegistrySettings::Instance().mainview.read(), step.notes ? 1u : 0u);
    }
    EXPECT_EQ(RegistrySettings::Instance().GetNoteLocation(), account + "/");
    // The account folder holds no notes yet: the panel shows its empty picture.
    ASSERT_NE(w.host->NotesList(), nullptr);
    EXPECT_TRUE(w.host->Notes().allNotes.empty());
    EXPECT_EQ(w.host->NotesList()->EmptyPicture(), 1);
    w.frame->Destroy();
    TestSupport::RunPendingEvents();
    RegistrySettings::Instance().mainview = 0ul;
    RegistrySettings::Instance().noteloc = CString("-");
}

struct MasterAccount : Tresora::NotesAccount {
    CString folder;
    Tresora::Platform::Secret GetPassword() const override { return Tresora::Platform::Secret("master pw"); }
    CString GetHint() const override { return "the usual"; }
    CString GetFolder() const override { return folder; }
};

// The titles in the store file of "noteloc", read by a store of its own.
std::vector<CString> StoredTitles() {
    MasterAccount account;
    Tresora::SecureNotesStore store(account);
    store.Open();
    std::vector<CString> titles;
    for (const auto& n : store.allNotes) titles.push_back(n->title);
    return titles;
}

// The rows the notes panel shows, in whichever view it is.
int NotesRows(Tresora::UI::SecureNotesListDlg& list) {
    return list.GetViewMode() == 1 ? list.GetIcons()->GetItemCount()
                                   : list.GetTable()->GetItemCount();
}

// The notes panel opens the store made with the master password and lists its notes; Add
// Note saves the new note into the file; a lock forgets the notes (none in memory or on the
// panel while the logon asks) and reads them again after the logon.
TEST(LibraryWindow, NotesPanelShowsAddsAndForgetsAtALock) {
    TestSupport::TempDir dir;
    const CString account = dir / "Tresora2Professional";
    WriteLibraryOfOne(dir, account);
    const CString notesFolder = dir / "notes";
    fs::create_directories(notesFolder);
    RegistrySettings::Instance().noteloc = notesFolder + "/";
    {
        MasterAccount owner;
        owner.folder = account;
        Tresora::SecureNotesStore store(owner);
        store.Open();
        for (const char* title : {"Bank", "Door code"}) {
            auto note = store.CreateNote();
            note->title = title;
            store.allNotes.push_back(note);
        }
        ASSERT_TRUE(store.Save());
    }

    Window w;
    struct AtLogon {
        bool called = false, frameShown = true, loaded = true;
        size_t notes = 99;
        int rows = 99;
    } at;
    Open(w, account, [&] {
        at.called = true;
        at.frameShown = w.frame->IsShown();
        at.loaded = w.host->Notes().loaded;
        at.notes = w.host->Notes().allNotes.size();
        at.rows = NotesRows(*w.host->NotesList());
        return 3;
    });
    w.frame->RunCommand(CommandId(60167));
    TestSupport::RunPendingEvents();
    auto& list = *w.host->NotesList();
    ASSERT_TRUE(w.host->IsNotesPanelShown());
    EXPECT_EQ(NotesRows(list), 2);
    std::vector<CString> shown;
    for (const auto& n : list.DisplayedNotes()) shown.push_back(n->title);
    EXPECT_EQ(shown, (std::vector<CString>{"Bank", "Door code"}));

    auto previous = Tresora::UI::SecureNotesListDlg::SetNoteDialogRunner(
        [](wxWindow*, Tresora::SecureNotesStore& store, bool editing, int32_t) {
            if (editing) return int(wxID_CANCEL);
            auto note = store.CreateNote();
            note->title = "Wifi";
            store.allNotes.push_back(note);
            return int(wxID_OK);
        });
    w.frame->RunCommand(CommandId(60172));
    Tresora::UI::SecureNotesListDlg::SetNoteDialogRunner(previous);
    EXPECT_EQ(NotesRows(list), 3);
    EXPECT_EQ(StoredTitles(), (std::vector<CString>{"Bank", "Door code", "Wifi"}));

    w.frame->RunCommand(CommandId(57378));
    ASSERT_TRUE(TestSupport::RunEventsUntil([&] { return at.called && w.frame->IsShown(); }));
    EXPECT_FALSE(at.frameShown);
    EXPECT_FALSE(at.loaded);
    EXPECT_EQ(at.notes, 0u);
    EXPECT_EQ(at.rows, 0);
    EXPECT_TRUE(w.host->Notes().loaded);
    EXPECT_EQ(NotesRows(list), 3);
    w.frame->Destroy();
    TestSupport::RunPendingEvents();
    RegistrySettings::Instance().mainview = 0ul;
    RegistrySettings::Instance().noteloc = CString("-");
}

// A notes store that an earlier version saved under the empty password in the session that
// made the account is under the master password once the window opens after the logon, before
// the Notes page is shown, with its notes.
TEST(LibraryWindow, AStoreUnderTheEmptyPasswordTakesTheMasterPasswordAtTheLogon) {
    TestSupport::TempDir dir;
    const CString account = dir / "Tresora2Professional";
    WriteLibraryOfOne(dir, account);
    RegistrySettings::Instance().noteloc = account + "/";
    Tresora::Security::CipherSettings settings;
    settings.LoadDefaults();
    std::string emptyKeyed;
    ASSERT_EQ(Tresora::Security::EncryptBuffer(
                  Tresora::WriteNotesDocument({std::make_shared<Tresora::SecureNote>(
                      7, "First session", 4, "", "")}),
                  Tresora::NotesFileName, "", "the usual", settings, emptyKeyed),
              0);
    const CString store = account + "/" + Tresora::EncryptedNotesFileName;
    TestSupport::WriteFile(store, emptyKeyed);
    const auto opensWith = [&store](const char* password) {
        std::string plain, hint, name;
        return Tresora::Security::DecryptBuffer(TestSupport::ReadFile(store), password, plain,
                                                hint, name) == 0;
    };
    {
        Window w;
        Open(w, account);
        EXPECT_FALSE(w.host->IsNotesPanelShown());
        EXPECT_FALSE(opensWith(""));
        EXPECT_TRUE(opensWith("master pw"));
        EXPECT_FALSE(w.host->Notes().loaded);  // nothing of it is kept
        w.frame->Destroy();
    }
    EXPECT_EQ(StoredTitles(), (std::vector<CString>{"First session"}));
    RegistrySettings::Instance().noteloc = CString("-");
}

}  // namespace
