// Shows the windows of edit sessions, for looking at them:
//   edit_windows_probe <runtime folder>       the recovery dialog over made-up records that
//                                             point into that folder
//   edit_windows_probe open-with <type>       the Open With list of a content type
//   edit_windows_probe open-file <file.t2p>   the password dialog of an encrypted file
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>

#include "app/operations/DocumentedFiles.h"
#include "app/operations/ui/CCrashDialog.h"
#include "app/operations/ui/OpenEncryptedFileDlg.h"
#include "app/operations/ui/OpenWithDlg.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    wxApp::SetInstance(new wxApp());
    wxInitializer init(argc, argv);
    if (!init.IsOk()) return 1;
    std::string root = argv[1];
    if (root == "open-with" && argc > 2) {
        Tresora::Operations::UI::ChooseProgram(nullptr, "notes.txt", argv[2]);
        return 0;
    }
    if (root == "open-file" && argc > 2) {
        Tresora::UI::OpenEncryptedFileDlg dlg(argv[2]);
        dlg.ShowModal();
        return 0;
    }
    std::vector<Tresora::Operations::DocumentedFile> records;
    for (const char* name : {"Budget 2026.ods", "letter to the bank.odt", "passwords.txt"}) {
        Tresora::Operations::DocumentedFile r;
        r.directory = root + "/T2P0000ABCD";
        r.child = r.parent = r.directory + "/" + name;
        r.date = "Thursday, December 17, 2026";
        r.original = std::string("/home/user/") + name + ".t2p";
        records.push_back(r);
    }
    records[2].original.clear();
    Tresora::Operations::UI::CCrashDialog dlg(records, 323);
    dlg.List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    dlg.ShowModal();
    return 0;
}
