// The main program Tresora2Pro: the start-up decides between the windowed run (behind the
// logon, one per user) and one encrypted file opened for editing, then shows the main window.
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/NamedMutex.h"
#include "platform/Prompt.h"
#include "platform/Secret.h"
#include "platform/SuiteFolders.h"
#include "platform/XdgFolders.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/net/HelpLauncher.h"
#include "core/ui/RibbonProgressItem.h"
#include "core/ui/SignalCloser.h"
#include "app/shell/ui/PrepareMainProgram.h"
#include "app/accounts/AccountStore.h"
#include "app/accounts/ui/AccountUi.h"
#include "app/operations/ui/OpenEncryptedFileDlg.h"
#include "app/shell/DesktopIntegration.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/StartupController.h"
#include "app/shell/ui/CMainFrame.h"
#include "app/shell/ui/LibraryViewHost.h"
#include "portico/Portico.h"
#include "extractor/ExtractorStub.h"

using namespace Tresora::Shell;

namespace {

// The command line as given: paths are bytes, and need not be UTF-8.
std::vector<CString> g_args;

// The seams of the start-up as this program fills them.
class ProgramSeams : public StartupSeams {
public:
    bool AcquireInstanceLock() override { return m_instance.TryLock(); }
    CString InstanceLockProblem() override { return m_instance.Problem(); }
    // The logon with the master password, or the first user when there is no account yet.
    bool RunLogonGate() override { return Tresora::UI::RunAccountLogonGate(); }
    bool IsFileLocked(const CString& path) override { return Tresora::Security::IsFileLocked(path); }
    bool IsEncryptedFile(const CString& path) override {
        return Tresora::Security::IsEncryptedFile(path, false);
    }
    // The password dialog, then an edit session; a logout saves back what the editor saved.
    bool OpenEncryptedFile(const CString& path) override {
        Tresora::UI::SignalCloser closer;
        Tresora::UI::OpenEncryptedFileDlg dialog(path);
        dialog.ShowModal();
        return dialog.Opened();
    }
    void ShowHelpTopic(int topic) override { HelpLauncher().ShowHelpTopic(topic); }

private:
    Tresora::Platform::NamedMutex m_instance{"Tresora2Pro.window"};
};

class TresoraApp : public wxApp {
public:
    bool OnInit() override {
        Tresora::Platform::ForbidCoreDumps();
        Tresora::UI::PrepareMainProgram();
        // Self-extracting files written from here carry the built-in Extractor.
        InstallExtractorStub();
        StartDesktopIntegration();

        StartupController startup(m_seams);
        const StartupOutcome outcome = startup.Run(g_args);
        if (outcome != StartupOutcome::RunMainWindow) {
            // No main window: the run ends with its status (OnRun), 0 only for a file
            // opened and edited.
            m_exitCode = outcome == StartupOutcome::FileHandled ? 0 : 1;
            return true;
        }

        Tresora::UI::CMainFrame::Options options;
        options.unitTest = startup.GetCommandLine().unitTest;
        // The library of the account folder: the tree pane over its tree file, the library
        // view over its library file.
        options.makePane = [this](wxWindow* parent, wxWindow*& window) -> LibraryPane* {
            auto* frame = static_cast<Tresora::UI::CMainFrame*>(wxGetTopLevelParent(parent));
            m_library = std::make_unique<Tresora::UI::LibraryViewHost>(
                Tresora::UI::DefaultAccountFolder(), frame->GetLibraryFrame());
            // The lock forgets the master password and asks the logon again.
            auto& lock = m_library->LockSeams();
            lock.forgetSecrets = [] { Tresora::Accounts::AccountStore::Instance().LogOff(); };
            lock.logon = [] { return Tresora::UI::RunAccountLogon(); };
            m_library->masterCredentials = [](Tresora::Platform::Secret& password, CString& hint) {
                auto& store = Tresora::Accounts::AccountStore::Instance();
                if (!store.IsLoggedOn()) return;
                password = store.GetPassword();
                hint = store.GetHint();
            };
            auto* pane = m_library->CreatePane(parent);
            window = pane;
            return pane;
        };
        options.makeView = [this](wxWindow* parent, wxWindow*& window) -> MainView* {
            if (!m_library) return nullptr;
            window = m_library->CreateWindow(parent);
            return m_library.get();
        };
        Tresora::UI::CMainFrame::SecurityOptionsSeam() = [](wxWindow*, unsigned) {
            CipherOptions(true);
        };
        auto* frame = new Tresora::UI::CMainFrame(options);
        SetTopWindow(frame);
        if (m_library) {
            // The batch operations show each file's progress in the "Current File:" fields.
            // Its fields are narrower than the item's own default, so that the counts keep room
            // beside the overall progress.
            m_library->AttachOperations(frame, [frame] {
                using Tresora::UI::CMainFrame;
                wxStatusBar* bar = frame->m_wndStatusBar;
                std::vector<int> widths(CMainFrame::kFieldTotal);
                for (int i = 0; i < CMainFrame::kFieldTotal; ++i) widths[i] = bar->GetStatusWidth(i);
                widths[CMainFrame::kFieldFileLabel] = frame->FromDIP(100);
                widths[CMainFrame::kFieldFileBar] = frame->FromDIP(80);
                bar->SetStatusWidths(int(widths.size()), widths.data());
                auto item = std::make_unique<Tresora::UI::RibbonProgressItem>(
                    frame->m_pFileProgressBar, bar, CMainFrame::kFieldFileBar, CMainFrame::kFieldFileLabel);
                item->Show(0);
                return item;
            });
        }
        frame->Show();
        if (MainView* view = frame->GetMainView()) {
            view->ReloadLibrary();
            view->RefreshList();
        }
        if (LibraryPane* pane = frame->GetLibraryPane()) pane->RefreshCloudFolders(true);
        m_signals = std::make_unique<Tresora::UI::SignalCloser>(true);
        return true;
    }

    int OnRun() override { return m_exitCode >= 0 ? m_exitCode : wxApp::OnRun(); }

    int OnExit() override {
        m_library.reset();
        if (m_desktop.joinable()) m_desktop.join();
        const int code = wxApp::OnExit();
        // Last: after a signal the program ends by it here, with everything saved.
        m_signals.reset();
        return code;
    }

    ~TresoraApp() override {
        if (m_desktop.joinable()) m_desktop.join();
    }

    bool OnExceptionInMainLoop() override {
        try {
            throw;
        } catch (const std::exception& e) {
            Tresora::Platform::ShowPrompt(CString("An error occured: ") + e.what(), ProductTitle,
                                          Tresora::Platform::PromptIcon::Error);
        }
        return true;  // the program goes on
    }

private:
    // The desktop entry, MIME package and icons, refreshed beside the start-up when the program
    // runs from a build folder; an installed suite has them from its package or install.
    void StartDesktopIntegration() {
        const CString self = Tresora::Platform::OwnProgramFile();
        if (self.empty() || Tresora::Platform::SuiteFoldersOf(self).installed) return;
        CString dataHome;
        try {
            dataHome = Tresora::Platform::XdgDataHome();
        } catch (...) {
            return;
        }
        m_desktop = std::thread([dataHome, program = self] {
            DesktopIntegration(dataHome, program).Install();
        });
    }

    ProgramSeams m_seams;
    int m_exitCode = -1;  // set when the start-up shows no main window
    std::thread m_desktop;
    std::unique_ptr<Tresora::UI::SignalCloser> m_signals;
    std::unique_ptr<Tresora::UI::LibraryViewHost> m_library;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TresoraApp);

int main(int argc, char** argv) {
    g_args.assign(argv + 1, argv + argc);
    // wx would take each argument as text and drop, with a warning box, one that is not; it
    // sees the program's name only: the start-up reads the command line itself.
    char name[] = "Tresora2Pro";
    char* wxArgv[] = {name, nullptr};
    int wxArgc = 1;
    return wxEntry(wxArgc, wxArgv);
}
