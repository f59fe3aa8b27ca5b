// Prepares the home of bench/shell/logon_bench.py: the account of a user with the given
// password, and a library of N entries in Documents over N empty files made below ROOT (folders
// of 1,000), as the view benchmark's load makes them.
//   bench_logon_fixture N PASSWORD ROOT
// HOME and the XDG_* variables say where the account goes.
#include <cstdio>
#include <filesystem>

#include "app/accounts/AccountFile.h"
#include "app/library/AccountLibraryFiles.h"
#include "app/library/LibraryController.h"
#include "bench/library/EntryCount.h"
#include "bench/library/LibraryOnDisk.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s N PASSWORD ROOT\n", argv[0]);
        return 2;
    }
    const size_t n = LibraryBenchArgs::EntryCount(2, argv);
    const CString account = Tresora::Accounts::DefaultAccountFolder();
    if (account.empty()) {
        std::fprintf(stderr, "no home folder\n");
        return 1;
    }
    if (const int code = Tresora::Accounts::WriteAccountFile(account, argv[2], ""); code != 0) {
        std::fprintf(stderr, "the account file could not be written (%d)\n", code);
        return 1;
    }
    CSADirRead model;
    const std::string root = std::filesystem::absolute(argv[3]).string();
    if (!LibraryBenchDisk::MakeFiles(root, n, model, nullptr, Tresora::UI::kDocumentsFolderKey))
        return 1;
    Tresora::UI::AccountLibraryFiles files(account);
    if (!files.Save(files.LibraryPath(), model)) {
        std::fprintf(stderr, "the library could not be written\n");
        return 1;
    }
    return 0;
}
