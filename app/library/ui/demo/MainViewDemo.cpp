// Shows the library view over an account folder in a frame with stand-in shell services: a
// plain list of the folder tree's folders in place of the tree pane, a status bar, a few
// command buttons and a stand-in logon. The library file and the folder tree are the account
// folder's own ("Tresora2Professional.t2L", "Tresora2Professional.t2f").
//
//   tresora_mainview_demo --account DIR [--master-stdin] [--exit-after MS] [--populate N]
//
// --master-stdin reads the master password from the first line of standard input;
// --populate N files N entries named DIR/sample/fileNNNNN.txt (the files are made);
// --exit-after MS closes the frame after MS milliseconds. Closing saves the tree and the
// library and makes the automatic backup; the demo prints what it saved.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/Prompt.h"
#include "core/net/HelpLauncher.h"
#include "core/ui/DialogHelpers.h"
#include "core/ui/GuiRuntime.h"
#include "core/model/ReportData.h"
#include "core/ui/ReportSummaryDlg.h"
#include "app/library/AccountLibraryFiles.h"
#include "app/library/ui/CTresoraView.h"
#include "core/library/FolderScanner.h"
#include "platform/WipedBytes.h"

using namespace Tresora::UI;

namespace {

// One run's command line. exitAfter below 0 means no timed close, so 0 is a valid delay; populate
// makes files only when above 0.
struct Options {
    CString account;
    bool masterStdin = false;
    long exitAfter = -1;
    long populate = 0;
};

// The account folder's library files; what the exit writes is printed.
class DemoLibraryFiles : public AccountLibraryFiles {
public:
    using AccountLibraryFiles::AccountLibraryFiles;
    // Prints the number of entries in the model and the path, then hands the base class's result
    // on unchanged.
    bool Save(const CString& path, CSADirRead& model) override {
        const bool saved = AccountLibraryFiles::Save(path, model);
        std::cout << (saved ? "saved " : "could not save ") << model.Files().size()
                  << " entries to " << path << std::endl;
        return saved;
    }
    void AutoBackup() override {
        AccountLibraryFiles::AutoBackup();
        std::cout << "automatic backup made in " << AccountFolder() << "/backups" << std::endl;
    }
};

// No clock runs behind this: the flag only records whether the last request was to stop or to
// restart.
class DemoTimer : public InactivityTimer {
public:
    void Stop() override { running = false; }
    void Restart() override { running = true; }
    bool running = true;
};

class DemoRunner : public OperationRunner {
public:
    // Names the operation and the number of files in a message, and does no work on the files.
    void Run(const OperationRequest& r) override {
        Tresora::Platform::ShowPrompt(
            "The operation \"" + OperationWord(r.kind) + "\" would run on " +
                std::to_string(r.items.size()) + " file(s) here.",
            kMessageTitle);
    }
};

class DemoShell : public ShellServices {
public:
    DemoShell(CString account, CString password) : m_account(std::move(account)), m_password(std::move(password)) {}
    CString GetAccountFolder() override { return m_account; }
    // Without --master-stdin the password is empty, and the view is told that there is none.
    bool HasMasterPassword() override { return !m_password.empty(); }
    // Each request gets its own copy, so m_password stays here for the next one.
    Tresora::Platform::Secret GetMasterPassword() override { return m_password.Clone(); }
    std::vector<CString> PickFiles(const CString& title, const CString&) override {
        FilePickRequest r;
        r.owner = wxTheApp->GetTopWindow();
        r.title = title;
        r.multiple = true;
        // The leading :: is needed: inside the class the plain name finds this method, which does
        // not take a request.
        return ::PickFiles(r);
    }
    CString PickFolder(const CString& title) override {
        CString folder;
        // An empty string tells the caller that no folder was chosen.
        return BrowseForFolder(wxTheApp->GetTopWindow(), title, folder, CString()) ? folder
                                                                                    : CString();
    }
    void ShowSummary(int kind, int result, const CString& message, const CString& extra,
                     const std::vector<ReportRow>& rows) override {
        // The rows are copied into a report first, because the dialog shows HTML built from it.
        // kind goes both to that HTML and to the dialog.
        ReportData report;
        for (const auto& row : rows) report.AddRow(row.name, row.reason, row.status, row.failed);
        report.extraText = extra;
        ShowReportSummary(ReportSummary(report.BuildHtml(kind), result, message, extra, kind),
                          CString(), wxTheApp->GetTopWindow());
    }
    void ShowHelpTopic(int topic) override { HelpLauncher().ShowHelpTopic(topic); }
    void ShowFileProperties(const CString& folder, const CString& name) override {
        Tresora::Platform::ShowPrompt(folder + "/" + name, "Properties");
    }

private:
    CString m_account;
    Tresora::Platform::Secret m_password;
};

// The frame: a folder list on the left (the tree's stand-in and the rows' drop site), the
// view on the right, command buttons above and the status bar below.
class DemoFrame : public wxFrame, public LibraryFrame, public FolderDropSite {
public:
    // Builds the window, loads the tree, fills the folder list, connects the controller and only
    // then loads the library. The order matters: the controller needs the view's list and header,
    // and its reload calls for the services given to Attach.
    DemoFrame(const Options& o, CString password)
        : wxFrame(nullptr, wxID_ANY, "Tresora 2 Professional", wxDefaultPosition, wxSize(1100, 700)),
          m_controller(o.account + "/" + kLibraryFileName),
          m_shell(o.account, std::move(password)),
          m_store(o.account) {
        auto* top = new wxPanel(this);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        // Makes one command button. Those not marked as cancel go into m_commands, which
        // EnableInterface switches off and on together; Cancel is left out so that it can still be
        // clicked meanwhile. The action is captured by value because the handler outlives this
        // call.
        auto add = [&](const char* label, std::function<void()> action, bool cancel = false) {
            auto* b = new wxButton(top, wxID_ANY, label);
            b->Bind(wxEVT_BUTTON, [action](wxCommandEvent&) { action(); });
            buttons->Add(b, 0, wxALL, 3);
            if (!cancel) m_commands.push_back(b);
        };
        add("Add files", [this] { m_controller.AddFiles(); m_controller.SaveLibraryFile(); });
        add("Add folder", [this] { m_controller.AddFolder(); m_controller.SaveLibraryFile(); });
        add("Remove", [this] { m_controller.RemoveSelectedFiles(); });
        add("Shred", [this] { m_controller.ShredSelectedFiles(); });
        add("Encrypt", [this] { m_controller.RunOperation(OpEncrypt, true, CString(), false); });
        add("Cancel", [this] { m_controller.CancelOperation(); }, true);
        top->SetSizer(buttons);

        auto* split = new wxSplitterWindow(this, wxID_ANY);
        m_folders = new wxListBox(split, wxID_ANY);
        m_view = new CTresoraView(split, m_controller);
        split->SplitVertically(m_folders, m_view, 220);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(top, 0, wxEXPAND);
        sizer->Add(split, 1, wxEXPAND);
        SetSizer(sizer);
        CreateStatusBar(4);
        // -1 gives the third pane the width the others leave: with 420 pixels fixed, a bar 1100
        // wide leaves about 680 for the label. The last pane shows the progress.
        int widths[] = {120, 160, -1, 140};
        SetStatusWidths(4, widths);

        const CString treeMessage = m_store.LoadTree(m_tree);
        if (!treeMessage.empty()) std::cout << treeMessage << std::endl;
        FolderTreeModel::FolderList folders;
        m_tree.GetFolderList(folders);
        // Home and favourites go in first, ahead of the folders the tree lists. From here on one
        // index means the same folder in m_keys, m_titles and the list box, so the three must be
        // filled in the same order.
        m_keys = {kHomeFolderKey, kFavouritesFolderKey};
        for (const auto& [key, label] : folders) m_keys.push_back(key);
        for (const auto& key : m_keys) {
            auto* item = m_tree.FindItemByKey(key);
            // A key the tree has no item for is shown as its own title, which keeps the indexes in
            // step.
            m_titles.push_back(item ? item->record.title : key);
            m_folders->Append(wxString::FromUTF8(m_titles.back()));
        }
        m_folders->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
            const CString& key = m_keys[size_t(e.GetSelection())];
            // The tree's selection moves before the controller is told, since GetSelectedFolderKey
            // answers from the tree.
            if (auto* item = m_tree.FindItemByKey(key)) m_tree.SelectItem(item);
            m_controller.SelectFolder(key);
        });

        // The seams are plain pointers to this frame, its members and its view's parts; the frame
        // keeps ownership of them.
        LibraryController::Seams s;
        s.frame = this;
        s.list = &m_view->List();
        s.header = &m_view->Header();
        s.runner = &m_runner;
        s.desktop = &m_desktop;
        s.shell = &m_shell;
        s.timer = &m_timer;
        s.clock = &m_clock;
        s.launcher = &m_launcher;
        s.store = &m_store;
        m_controller.Attach(s);
        m_view->SetDropSite(this);

        // The samples are written before the reload, so the reload reads them. Populate saves a
        // new model that holds only the samples, which replaces the library the account had.
        if (o.populate > 0) Populate(o.account, o.populate);
        m_controller.ReloadLibrary();
        // Marks the tree's selected folder in the list box. SetSelection sends no wxEVT_LISTBOX,
        // so this does not select the folder in the controller a second time.
        const CString selected = GetSelectedFolderKey();
        for (size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] == selected) m_folders->SetSelection(int(i));

        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            // A running operation keeps the window open as long as the close may be refused. The
            // exit timer forces its close, so it gets past this test.
            if (m_controller.IsBusy() && e.CanVeto()) {
                e.Veto();
                return;
            }
            const int treeError = m_store.SaveTree(m_tree);
            std::cout << (treeError == 0 ? "saved the folder tree to " : "could not save ")
                      << m_store.TreePath() << std::endl;
            m_controller.SaveOnExit();
            // Skipping lets the default handler destroy the frame after this one returns, when
            // both saves are done.
            e.Skip();
        });
        if (o.exitAfter >= 0) {
            // The class name is needed because the frame's own Close, which takes no argument,
            // hides the one with the force flag. The timer has no other owner, so the handler is
            // bound on the timer itself.
            m_exitTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { wxFrame::Close(true); });
            // At least 1 ms, so --exit-after 0 also closes through the timer, once the event loop
            // is running.
            m_exitTimer.StartOnce(int(std::max(1L, o.exitAfter)));
        }
    }

    // LibraryFrame
    void SetStatusPane(int pane, const CString& text) override {
        SetStatusText(wxString::FromUTF8(text), pane);
    }
    void SetStatusLabel(const CString& text) override { SetStatusText(wxString::FromUTF8(text), 2); }
    // Hiding also clears the pane, and SetProgressPos writes nothing while progress is hidden, so
    // a late position does not bring the text back.
    void ShowProgress(bool show, bool, bool) override {
        m_progressShown = show;
        if (!show) SetStatusText(wxString(), 3);
    }
    // Only the upper end is kept, for the text: position 3 with an upper end of 10 reads "3 of
    // 10".
    void SetProgressRange(int, int upper) override { m_upper = upper; }
    void SetProgressPos(int pos) override {
        if (m_progressShown) SetStatusText(wxString::Format("%d of %d", pos, m_upper), 3);
    }
    void StartBusy(const CString& label) override { SetStatusLabel(label); }
    void StopBusy() override { SetStatusLabel(CString()); }
    void EnableInterface(bool enable) override {
        for (auto* b : m_commands) b->Enable(enable);
        m_folders->Enable(enable);
    }
    // Stores the count in the tree and relabels the folder's row. A folder titled "Letters" shows
    // "Letters (3)" for 3 and plain "Letters" for 0. The result is the title without the count, or
    // empty when the key is not in the list; the tree is given the count either way.
    CString SetFolderCount(const CString& key, int count) override {
        m_tree.SetItemCount(key, count);
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] != key) continue;
            CString label = count < 1 ? m_titles[i] : m_titles[i] + " (" + std::to_string(count) + ")";
            m_folders->SetString(unsigned(i), wxString::FromUTF8(label));
            return m_titles[i];
        }
        return CString();
    }
    bool IsCloudFolder(const CString&) override { return false; }
    bool HasFolder(const CString& key) override {
        return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
    }
    CString GetSelectedFolderKey() override {
        auto* item = m_tree.GetSelectedItem();
        // With nothing selected in the tree, the documents folder is the answer.
        return item ? item->record.key : CString(kDocumentsFolderKey);
    }
    void ShowChangePasswordButton(bool) override {}
    void ShowNewVersionButton() override {}
    void RefreshCloudFolders(bool) override {}
    // Goes through the close handler above, which may refuse it. Without the class name this would
    // call itself.
    void Close() override { wxFrame::Close(); }

    // FolderDropSite
    bool FolderAt(const wxPoint& screenPoint, CString& key, bool& cloud) override {
        // HitTest expects the list box's own coordinates, while the drop gives a screen position.
        // A point that is on no row gives false and leaves key and cloud untouched.
        int i = m_folders->HitTest(m_folders->ScreenToClient(screenPoint));
        if (i == wxNOT_FOUND) return false;
        key = m_keys[size_t(i)];
        cloud = false;
        return true;
    }
    // Covers the whole list box, so it is also true over the empty space below the last row, where
    // FolderAt finds nothing.
    bool Contains(const wxPoint& screenPoint) override {
        return m_folders->GetScreenRect().Contains(screenPoint);
    }
    void MarkTarget(const wxPoint*) override {}

private:
    void Populate(const CString& account, long n) {
        CString folder = account + "/sample";
        std::filesystem::create_directories(folder);
        CSADirRead model;
        for (long i = 0; i < n; ++i) {
            char name[32];
            // The name carries its leading slash so that it can be appended to the folder
            // directly, and name + 1 below drops it again. For i = 7 the path ends in
            // "/sample/file00007.txt" and the entry is called "file00007.txt".
            snprintf(name, sizeof name, "/file%05ld.txt", i);
            CString path = folder + name;
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before FileEntryOf looks at it.
            std::ofstream(path) << "sample " << i << "\n";
            CSADirRead::CSAFileEntry e;
            FolderScanner::FileEntryOf(path, e);
            e.name = name + 1;
            // Every third file goes to the last folder in the list and every seventh is a
            // favourite. With 10 files, 0, 3, 6 and 9 go to that folder, the other six to
            // documents, and 0 and 7 are favourites.
            e.folderKey = i % 3 == 0 ? m_keys.back() : CString(kDocumentsFolderKey);
            e.favourite = i % 7 == 0;
            model.addFileToLibrary(e, e.folderKey);
        }
        m_store.Save(m_store.LibraryPath(), model);
    }

    LibraryController m_controller;
    DemoShell m_shell;
    DemoLibraryFiles m_store;
    FolderTreeModel m_tree;
    DemoRunner m_runner;
    XdgDesktop m_desktop;
    DemoTimer m_timer;
    LibraryClock m_clock;
    ProcessLauncher m_launcher;
    CTresoraView* m_view = nullptr;
    wxListBox* m_folders = nullptr;
    std::vector<wxButton*> m_commands;
    std::vector<CString> m_keys;
    std::vector<CString> m_titles;
    bool m_progressShown = false;
    int m_upper = 0;
    wxTimer m_exitTimer;
};

// Each option that is understood continues the loop, so reaching the end of the body means an
// unknown option or a missing value. std::stol throws when the text is no number or too large, and
// main catches that.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](CString& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        CString value;
        if (a == "--account" && next(o.account)) continue;
        if (a == "--master-stdin") {
            o.masterStdin = true;
            continue;
        }
        if (a == "--exit-after" && next(value)) {
            o.exitAfter = std::stol(value);
            continue;
        }
        if (a == "--populate" && next(value)) {
            o.populate = std::stol(value);
            continue;
        }
        return false;
    }
    return !o.account.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    try {
        if (!ParseOptions(argc, argv, o)) {
            std::cerr << "usage: tresora_mainview_demo --account DIR [--master-stdin] "
                         "[--exit-after MS] [--populate N]\n";
            // Exit code 2 stands for a bad command line; a missing password or a failed start
            // gives 1.
            return 2;
        }
    } catch (const std::exception&) {
        std::cerr << "bad number\n";
        return 2;
    }
    std::filesystem::create_directories(o.account);
    Tresora::Platform::WipedText password;
    if (o.masterStdin) {
        std::getline(std::cin, password);
        // An empty first line, or no input at all, is refused before any window is made.
        if (password.empty()) {
            std::cerr << "logon failed: no master password\n";
            return 1;
        }
    }
    wxApp::SetInstance(new wxApp);
    // wxWidgets gets only the program name, so it does not see the demo's own options.
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit()) return 1;
    InstallGuiRuntime();
    // Not deleted here: wxWidgets destroys the frame after an accepted close, and OnRun returns
    // when the last top-level window is gone.
    auto* frame = new DemoFrame(o, password);
    password.Wipe();
    frame->Show();
    wxTheApp->OnRun();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
