// The batch operations in the main window: the work runs on a worker while the window's loop
// runs, progress reaches the status bar on the GUI thread, Cancel rolls back, and a close
// asked for meanwhile waits for the work and the library save.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/statusbr.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/accounts/AccountStore.h"
#include "app/library/AccountLibraryFiles.h"
#include "app/operations/ScriptedOperationHost.h"
#include "app/operations/ui/WxOperationHost.h"
#include "app/operations/ui/WxOperationRunner.h"
#include "app/shell/CommandIds.h"
#include "app/shell/ui/PrepareMainProgram.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/shell/ui/LibraryViewHost.h"
#include "tests/app/shell/ui/NoIdleTime.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/settings/RegistrySettings.h"
#include "core/ui/ReportSummaryDlg.h"
#include "platform/Prompt.h"
#include "portico/ui/CDimEditCtrl.h"
#include "tests/portico/ui/DialogDriver.h"
#include "tests/support/ui/GuiTest.h"
#include "tests/support/ui/CapturedLog.h"
#include "tests/support/RestoredHooks.h"
#include "tests/support/EncryptedFiles.h"
#include "tests/support/TempDir.h"
#include "core/library/FolderScanner.h"

using namespace Tresora::Shell;
using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::UI::AccountLibraryFiles;
using Tresora::UI::CMainFrame;
using Tresora::UI::LibraryViewHost;
using Tresora::UI::ProgressItem;
using Tresora::UI::ScriptedOperationHost;
using Tresora::UI::WxOperationHost;
namespace fs = std::filesystem;

namespace {

// The summary box, closed at once; its message is kept.
class ExpectSummary : public wxExpectModalBase<ReportSummaryDlg, ExpectSummary> {
public:
    explicit ExpectSummary(CString* message = nullptr) : m_message(message) {}

protected:
    int OnInvoked(ReportSummaryDlg* dlg) const override {
        if (m_message)
            if (auto* text = dlg->FindWindow(ReportSummaryDlg::IDC_MESSAGE))
                *m_message = text->GetLabel().utf8_string();
        return wxID_CANCEL;
    }

private:
    CString* m_message;
};

// The change-of-password dialog (the first dialog of the run), filled in with the old and the
// new password and confirmed.
class ExpectChangePassword : public wxExpectModalBase<wxDialog, ExpectChangePassword> {
public:
    ExpectChangePassword(const char* oldPassword, const char* newPassword)
        : m_old(oldPassword), m_new(newPassword) {}

protected:
    int OnInvoked(wxDialog* dlg) const override {
        dlg->Show();
        for (const auto& [id, text] : {std::pair{11175, m_old}, {6001, m_new}, {6002, m_new}, {6003, "the new hint"}})
            TestSupport::Child<CDimEditCtrl>(dlg, id)->SetValue(wxString::FromUTF8(text));
        const int code = TestSupport::ClickAndReturn(dlg, wxID_OK);
        dlg->Hide();
        return code;
    }

private:
    const char* m_old;
    const char* m_new;
};

// A scripted host that also notes whether every call came on the GUI thread.
class GuiCheckedHost : public ScriptedOperationHost {
public:
    bool offGui = false;
    void SetOverall(int position, int range) override {
        Note();
        ScriptedOperationHost::SetOverall(position, range);
    }
    void SetLabel(const CString& text) override {
        Note();
        ScriptedOperationHost::SetLabel(text);
    }
    PromptAnswer Ask(const CString& text, PromptIcon icon, PromptButtons buttons) override {
        Note();
        return ScriptedOperationHost::Ask(text, icon, buttons);
    }

private:
    void Note() { offGui = offGui || !wxIsMainThread(); }
};

// The window's host: the work runs while the GUI loop handles a timer; stored progress is
// shown on the GUI thread, many changes in fewer redraws, the last value last; a question
// waits for its answer from the GUI thread; what the work throws reaches the caller.
TEST(OperationHost, WorkRunsWhileTheWindowLoopRunsAndCallsReachTheGuiThread) {
    GuiCheckedHost window;
    window.answers.push_back(PromptAnswer::No);
    WxOperationHost host(window, nullptr);

    std::mutex m;
    std::condition_variable cv;
    bool ticked = false;
    struct Tick : wxTimer {
        std::function<void()> f;
        void Notify() override { f(); }
    } timer;
    timer.f = [&] {
        std::lock_guard<std::mutex> lock(m);
        ticked = true;
        cv.notify_all();
    };
    timer.Start(5);
    bool sawTick = false, onWorker = false;
    PromptAnswer answer = PromptAnswer::Yes;
    host.RunWork([&] {
        onWorker = !wxIsMainThread();
        EXPECT_TRUE(host.Working());
        for (int i = 1; i <= 2000; ++i) host.SetOverall(i, 2000);
        host.SetLabel("Encrypting: last.txt");
        {
            std::unique_lock<std::mutex> lock(m);
            sawTick = cv.wait_for(lock, std::chrono::seconds(20), [&] { return ticked; });
        }
        answer = host.Ask("Go on?", PromptIcon::Question, PromptButtons::YesNo);
    });
    timer.Stop();
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(sawTick);
    EXPECT_FALSE(host.Working());
    EXPECT_EQ(answer, PromptAnswer::No);
    EXPECT_FALSE(window.offGui);
    EXPECT_EQ(window.overallPosition, 2000);
    EXPECT_EQ(window.overallRange, 2000);
    ASSERT_FALSE(window.labels.empty());
    EXPECT_EQ(window.labels.back(), "Encrypting: last.txt");
    EXPECT_LT(host.ProgressApplications(), 2000);
    ASSERT_EQ(window.questions.size(), 1u);

    EXPECT_THROW(host.RunWork([] { throw std::runtime_error("engine fault"); }), std::runtime_error);
    EXPECT_FALSE(host.Working());
}

// What the file bar of a run saw (the bar itself goes with its run).
struct BarLog {
    bool made = false;
    bool offGui = false;
    int positions = 0;
    std::function<void()> onFirstPos;
};

// Records the file bar's calls and runs a hook on its first position.
class FileBar : public ProgressItem {
public:
    explicit FileBar(BarLog& log) : m_log(log) { m_log.made = true; }
    void StepIt() override { Note(); }
    void Show(int) override { Note(); }
    void SetPos(int) override {
        Note();
        if (m_log.positions++ == 0 && m_log.onFirstPos) m_log.onFirstPos();
    }
    void SetRange(int, int) override { Note(); }
    void SetStep(int) override {}
    void SetLabelText(CString) override { Note(); }

private:
    void Note() { m_log.offGui = m_log.offGui || !wxIsMainThread(); }
    BarLog& m_log;
};

class OperationWindow : public TestSupport::HooksRestored {
protected:
    static constexpr const char* kPassword = "master-Password-9";

    void SetUp() override {
        {
            // The program's own runtime; the harness has its image handlers already.
            wxLogNull quiet;
            Tresora::UI::PrepareMainProgram();
        }
        account = dir / "Tresora2Professional";
        fs::create_directories(account);
        Tresora::Accounts::AccountStore::Instance().GetCredentialCache()->Set(kPassword, "the hint");
        RegistrySettings::Instance().singleSignOn = 1;
        prompt = std::make_shared<Tresora::Platform::ScriptedPrompt>(PromptAnswer::Yes);
        Tresora::Platform::SetPrompt(prompt);
    }
    void TearDown() override { RegistrySettings::Instance().singleSignOn = 0; }

    // n plaintext files of different sizes, filed in the documents folder; the first of
    // firstBytes when that is given.
    void MakeLibrary(int n, size_t firstBytes = 0) {
        AccountLibraryFiles files(account);
        CSADirRead model;
        for (int i = 0; i < n; ++i) {
            const CString path = dir / ("file" + std::to_string(i) + ".txt");
            const size_t size = i == 0 && firstBytes ? firstBytes : size_t(i) * 300000 + 17;
            const std::string bytes(size, char('a' + i));
            TestSupport::WriteFile(path, bytes);
            plain.push_back({path, bytes});
            CSADirRead::CSAFileEntry e;
            ASSERT_TRUE(FolderScanner::FileEntryOf(path, e));
            e.name = fs::path(path).filename().string();
            e.folderKey = DocumentsFolderKey;
            model.addFileToLibrary(e, e.folderKey);
        }
        ASSERT_TRUE(files.Save(files.LibraryPath(), model));
    }

    void Open() {
        CMainFrame::Options o;
        o.startWorker = false;
        o.makePane = [this](wxWindow* parent, wxWindow*& window) -> LibraryPane* {
            auto* f = static_cast<CMainFrame*>(wxGetTopLevelParent(parent));
            host = std::make_unique<LibraryViewHost>(account, f->GetLibraryFrame());
            host->LockSeams().idle = ShellWindowTest::NoIdleTime();
            auto* pane = host->CreatePane(parent);
            window = pane;
            return pane;
        };
        o.makeView = [this](wxWindow* parent, wxWindow*& window) -> MainView* {
            window = host->CreateWindow(parent);
            return host.get();
        };
        frame = new CMainFrame(o);
        wxTheApp->SetTopWindow(frame);
        host->AttachOperations(frame, [this] { return std::make_unique<FileBar>(bar); });
        frame->Show();
        frame->GetMainView()->ReloadLibrary();
        host->Controller().FinishLoad();  // the files are looked at beside the window
        TestSupport::RunPendingEvents();
    }

    TestSupport::TempDir dir;
    CString account;
    std::vector<std::pair<CString, std::string>> plain;
    std::shared_ptr<Tresora::Platform::ScriptedPrompt> prompt;
    std::unique_ptr<LibraryViewHost> host;
    CMainFrame* frame = nullptr;
    BarLog bar;
};

// An encryption started from the window: while the work runs the Cancel pane shows, the list
// is disabled and a close is refused; the files are encrypted, their rows follow them, the
// summary is shown, and then the window closes with the library saved.
TEST_F(OperationWindow, EncryptionRunsWhileTheWindowStaysLiveAndAClosesWaitsForIt) {
    MakeLibrary(4);
    Open();
    wxWeakRef<wxFrame> alive(frame);
    bool cancelShown = false, listDisabled = false, closeRefused = false;
    bar.onFirstPos = [&] {
        cancelShown = frame->m_pCancelPane->IsShown();
        listDisabled = !host->Operations()->window.disable.front()->IsEnabled();
        closeRefused = !frame->Close(false) && alive;
    };
    CString message;
    ExpectSummary summary(&message);
    wxTEST_DIALOG(frame->GetMainView()->RunOperation(Tresora::UI::OpEncrypt, false, CString(), false),
                  summary);
    ASSERT_TRUE(bar.made);
    EXPECT_GT(bar.positions, 0);
    EXPECT_FALSE(bar.offGui);
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(listDisabled);
    EXPECT_TRUE(closeRefused);
    EXPECT_EQ(message, "4 Files encrypted.");
    for (const auto& [path, bytes] : plain) {
        EXPECT_FALSE(fs::exists(path)) << path;
        EXPECT_TRUE(fs::exists(path + ".t2p")) << path;
    }
    EXPECT_FALSE(frame->m_pCancelPane->IsShown());

    // The refused close follows once the run and its save are done.
    EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return !alive; }));
    CSADirRead saved;
    AccountLibraryFiles files(account);
    files.Load(files.LibraryPath(), saved);
    ASSERT_EQ(saved.Files().size(), plain.size());
    for (const auto& e : saved.Files()) EXPECT_TRUE(e.path.ends_with(".t2p")) << e.path;
}

// Cancel in the status bar during an encryption: after the confirmation the run stops between
// two files and every file it encrypted is decrypted again, byte for byte, under its name.
TEST_F(OperationWindow, CancelPaneStopsTheRunAndRestoresEveryFile) {
    MakeLibrary(4);
    Open();
    bar.onFirstPos = [&] { TestSupport::ClickButton(frame->m_pCancelPane); };
    CString message;
    ExpectSummary summary(&message);
    wxTEST_DIALOG(frame->GetMainView()->RunOperation(Tresora::UI::OpEncrypt, false, CString(), false),
                  summary);
    EXPECT_EQ(message, "Process cancelled.");
    bool asked = false;
    for (const auto& r : prompt->Requests()) asked = asked || r.text == "Are you sure you want to cancel?";
    EXPECT_TRUE(asked);
    for (const auto& [path, bytes] : plain) {
        EXPECT_EQ(TestSupport::ReadFile(path), bytes) << path;
        EXPECT_FALSE(fs::exists(path + ".t2p")) << path;
    }
    for (const auto& e : host->Controller().Model().Files()) EXPECT_TRUE(e.path.ends_with(".txt")) << e.path;
    frame->Close(true);
    TestSupport::RunPendingEvents();
}

// Cancel in the status bar during a change of password: the run stops between two files; the
// files re-keyed by then open with the new password only, the others with the old one.
TEST_F(OperationWindow, CancelPaneStopsAChangeOfPasswordBetweenFiles) {
    MakeLibrary(4);
    Open();
    {
        ExpectSummary encrypted;
        wxTEST_DIALOG(frame->GetMainView()->RunOperation(Tresora::UI::OpEncrypt, false, CString(), false),
                      encrypted);
    }
    // The second file is the first large enough to move the file bar: Cancel is clicked there.
    bar.positions = 0;
    bar.onFirstPos = [&] { TestSupport::ClickButton(frame->m_pCancelPane); };
    const char kNewPassword[] = "new-Password-7";
    CString message;
    ExpectSummary summary(&message);
    wxTEST_DIALOG(frame->GetMainView()->RunOperation(Tresora::UI::OpChangePassword, false, CString(), false),
                  ExpectChangePassword(kPassword, kNewPassword), summary);
    EXPECT_EQ(message, "Process cancelled.");
    // The click reaches the window while the run goes on in its own thread: the files up to the
    // one in hand have the new password, the last one the old, and the one between either.
    for (size_t i = 0; i < plain.size(); ++i) {
        const CString t2p = plain[i].first + ".t2p";
        SCOPED_TRACE(t2p);
        const bool rekeyed = i < 2 || (i == 2 && TestSupport::OpensTo(t2p, kNewPassword).has_value());
        const char* opens = rekeyed ? kNewPassword : kPassword;
        const char* not_ = rekeyed ? kPassword : kNewPassword;
        EXPECT_TRUE(TestSupport::OpensTo(t2p, opens) == plain[i].second);
        EXPECT_FALSE(TestSupport::OpensTo(t2p, not_));
    }
    frame->Close(true);
    TestSupport::RunPendingEvents();
}

// Shredding from the ribbon runs as an operation does, in the program's own runtime: on a
// worker while the window stays live (Cancel pane shown, list disabled, a close refused and
// then followed), and Cancel with its question is taken while it runs. The second file has
// another name, so the shredder refuses it and its reason goes to the sink on the worker: there
// the test holds the worker until the user's Cancel has been handled. By then the batch is
// shredded pass after pass as a whole, so the Cancel changes nothing: every other file is
// gone (a Cancel before the batch is shredded leaves it as it was: tests/main-view).
TEST_F(OperationWindow, RibbonShredRunsOnAWorkerAndStopsAtCancel) {
    MakeLibrary(4);
    ASSERT_EQ(::link(plain[1].first.c_str(), (dir / "second name").c_str()), 0);
    Open();
    TestSupport::CapturedLog log;
    wxWeakRef<wxFrame> alive(frame);
    bool onWorker = false, cancelShown = false, listDisabled = false, closeRefused = false;
    std::mutex m;
    std::condition_variable cv;
    bool clicked = false, cancelSet = false;
    auto programSink = CSecureDelete::SetErrorSink({});
    CSecureDelete::SetErrorSink([&](const CString& message) {
        onWorker = !wxIsMainThread();
        if (!onWorker) return programSink(message);  // nothing to hold: the GUI thread itself
        wxTheApp->CallAfter([&] {
            cancelShown = frame->m_pCancelPane->IsShown();
            listDisabled = !host->Operations()->window.disable.front()->IsEnabled();
            TestSupport::ClickButton(frame->m_pCancelPane);
            closeRefused = !frame->Close(false) && alive;
            // The frame runs the click's command after the event: the worker goes on after it.
            frame->CallAfter([&] {
                cancelSet = host->Controller().CancelRequested();
                std::lock_guard<std::mutex> lock(m);
                clicked = true;
                cv.notify_all();
            });
        });
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return clicked; });
        }
        programSink(message);
    });
    host->SelectAllShown(true);
    CString message;
    ExpectSummary summary(&message);
    wxTEST_DIALOG(frame->RunCommand(CommandId(311)), summary);
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(listDisabled);
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(cancelSet);
    EXPECT_EQ(message, "3 Files shredded. 1 File failed");
    size_t questions = 0;
    for (const auto& r : prompt->Requests()) questions += r.text == "Are you sure you want to cancel?";
    EXPECT_EQ(questions, 1u);
    for (size_t i = 0; i < plain.size(); ++i)
        if (i != 1) {
            EXPECT_FALSE(fs::exists(plain[i].first)) << i;
        }
    EXPECT_EQ(TestSupport::ReadFile(plain[1].first), plain[1].second);
    EXPECT_EQ(host->Controller().Model().Files().size(), 1u);
    EXPECT_FALSE(frame->m_pCancelPane->IsShown());
    // The program's sink put the refusal in the application's log, for the GUI thread to show.
    wxLog::FlushActive();
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find(plain[1].first), std::string::npos) << log.errors[0];
    EXPECT_TRUE(TestSupport::RunEventsUntil([&] { return !alive; }));
}

}  // namespace
