// Prepares a private home for tests/app/shell/ui/screenshots.sh: the account of a user with the
// given password and hint, and a library that lists the given files in Documents.
//   shell_screenshot_fixture PASSWORD HINT FILE...
// HOME and the XDG_* variables say where; nothing is written outside them.
#include <cstdio>

#include "app/accounts/AccountFile.h"
#include "app/library/AccountLibraryFiles.h"
#include "app/library/LibraryController.h"
#include "core/library/FolderScanner.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PASSWORD HINT FILE...\n", argv[0]);
        return 2;
    }
    const CString account = Tresora::Accounts::DefaultAccountFolder();
    if (account.empty()) {
        std::fprintf(stderr, "no home folder\n");
        return 1;
    }
    if (const int code = Tresora::Accounts::WriteAccountFile(account, argv[1], argv[2]); code != 0) {
        std::fprintf(stderr, "the account file could not be written (%d)\n", code);
        return 1;
    }
    Tresora::UI::AccountLibraryFiles files(account);
    CSADirRead model;
    for (int i = 3; i < argc; ++i) {
        CSADirRead::CSAFileEntry e;
        if (!FolderScanner::FileEntryOf(argv[i], e)) {
            std::fprintf(stderr, "%s: not a file\n", argv[i]);
            return 1;
        }
        const CString path = argv[i];
        e.name = path.substr(path.rfind('/') + 1);
        e.folderKey = Tresora::UI::kDocumentsFolderKey;
        model.addFileToLibrary(e, e.folderKey);
    }
    if (!files.Save(files.LibraryPath(), model)) {
        std::fprintf(stderr, "the library could not be written\n");
        return 1;
    }
    return 0;
}
