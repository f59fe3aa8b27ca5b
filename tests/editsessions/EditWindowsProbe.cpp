// Shows the recovery dialog over made-up records, for looking at it: edit_windows_probe
// <runtime folder>. The records point into that folder.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include "app/operations/DocumentedFiles.h"
#include "app/operations/ui/CCrashDialog.h"

// Two early exits come before anything is drawn: 2 when no folder is given, 1 when wx cannot
// start, for example without a display.
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    // wxInitializer starts whichever application object is already set, so the wxApp has to be in
    // place before it for the GUI start-up to happen.
    wxApp::SetInstance(new wxApp());
    wxInitializer init(argc, argv);
    if (!init.IsOk()) return 1;
    std::string root = argv[1];
    std::vector<Tresora::Operations::DocumentedFile> records;
    for (const char* name : {"Budget 2026.ods", "letter to the bank.odt", "passwords.txt"}) {
        Tresora::Operations::DocumentedFile r;
        r.directory = root + "/T2P0000ABCD";
        r.child = r.parent = r.directory + "/" + name;
        r.date = "Thursday, December 17, 2026";
        r.original = std::string("/home/user/") + name + ".t2p";
        records.push_back(r);
    }
    // One record without an original path, so the list shows that case beside two complete ones.
    records[2].original.clear();
    Tresora::Operations::UI::CCrashDialog dlg(records, 323);
    dlg.List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dlg.ShowModal();
    return 0;
}
