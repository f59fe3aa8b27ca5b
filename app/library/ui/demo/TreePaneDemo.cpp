// Shows the library tree pane docked beside a stand-in for the file list, over the tree file
// of an account folder:
//   tresora_treepane_demo --account DIR [--dialog new|rename|icons|cloud] [--exit-after MS]
// (cloud: the cloud selection dialog alone, its choices printed when it closes).
#include <wx/aui/aui.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/cloud/ui/CloudPaneWindow.h"
#include "app/cloud/ui/CloudSelectionDlg.h"
#include "app/library/ui/FolderDialogs.h"
#include "app/library/ui/ProjectView.h"
#include "core/ui/GuiRuntime.h"

using namespace Tresora::UI;

namespace {

// OnInit decides how a run goes: it returns false when the work is already over (usage text
// printed, or the cloud dialog closed), and true once a frame is up for the event loop to serve.
class DemoApp : public wxApp {
public:
    bool OnInit() override {
        InstallGuiRuntime();
        CString account, dialog;
        long exitAfter = 0;
        // Options and values are read in pairs, so an option left without a value at the end is
        // dropped: with "--account DIR --dialog", argc is 4 and the loop stops at i = 3. An
        // unknown option is skipped along with its value, and a repeated one keeps its last value.
        for (int i = 1; i + 1 < argc; i += 2) {
            CString option = argv[i].utf8_string(), value = argv[i + 1].utf8_string();
            if (option == "--account") account = value;
            else if (option == "--dialog") dialog = value;
            else if (option == "--exit-after") exitAfter = std::atol(value.c_str());
        }
        if (account.empty()) {
            fprintf(stderr, "usage: tresora_treepane_demo --account DIR"
                            " [--dialog new|rename|icons|cloud] [--exit-after MS]\n");
            return false;
        }
        // This case stands after the account check, so --account is required here too, although
        // the folder is not used.
        if (dialog == "cloud") {
            CloudSelectionDlg dlg(nullptr);
            const bool ok = dlg.ShowModal() == wxID_OK;
            printf("%s: Dropbox %d, Google Drive %d, OneDrive %d, Dropbox Business %d\n",
                   ok ? "OK" : "cancelled", dlg.dropBox, dlg.googleDrive, dlg.oneDrive,
                   dlg.dropBoxBusiness);
            // False makes wxWidgets quit without entering the main loop or calling OnExit.
            return false;
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Tresora 2 Professional", wxDefaultPosition,
                                  wxSize(900, 560));
        m_aui = new wxAuiManager(frame);
        auto* pane = new ProjectView(frame, account, m_desktop, [] { return nullptr; }, nullptr,
                                    MakeCloudPaneWindow);
        auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        for (const char* column : {"", "Name", "Encrypted", "Type", "Location", "Size", "Modified"})
            list->AppendColumn(column);
        m_aui->AddPane(pane, wxAuiPaneInfo().Name("Library view").Caption("Library view").Left()
                                .BestSize(260, 500).CloseButton(false));
        m_aui->AddPane(list, wxAuiPaneInfo().CenterPane());
        // AddPane only registers the panes; the layout is applied by Update.
        m_aui->Update();
        frame->Show();
        if (dialog == "new" || dialog == "rename") {
            // The dialog waits until the event loop runs, since ShowModal called directly would
            // hold OnInit up before the timer below is started. The captures are copies because
            // OnInit's locals are gone by then.
            CallAfter([pane, dialog] {
                if (dialog == "new") {
                    NewTreeNodeDlg dlg(pane, pane->Images());
                    dlg.ShowModal();
                } else {
                    NewTreeNodeDlg dlg(pane, "Documents", 3, pane->Images());
                    dlg.ShowModal();
                }
            });
        } else if (dialog == "icons") {
            CallAfter([pane] {
                IconSelectionDlg dlg(pane, pane->Images(), 1, false);
                dlg.ShowModal();
            });
        }
        // Zero, a negative number or text that atol cannot read leaves the program running until
        // the user closes it.
        if (exitAfter > 0) {
            // _Exit ends the process even while a modal dialog is open, without running
            // destructors or OnExit.
            m_timer.Bind(wxEVT_TIMER, [](wxTimerEvent&) { std::_Exit(0); });
            m_timer.StartOnce(static_cast<int>(exitAfter));
        }
        return true;
    }
    int OnExit() override {
        if (m_aui) m_aui->UnInit();
        delete m_aui;
        return 0;
    }

private:
    wxAuiManager* m_aui = nullptr;  // made once the display is open
    XdgDesktop m_desktop;
    // A member rather than a local of OnInit, because destroying a wxTimer stops it.
    wxTimer m_timer;
};

}  // namespace

wxIMPLEMENT_APP(DemoApp);
