#pragma once
// A new password for the listed files, the master password, or both.
#include "app/operations/ProjectProcessor.h"

namespace Tresora::UI {

// Gives files a new password: the selected files (mode 0), the master password (mode 1), or
// the master password and then every encrypted file of the library (mode 2). A file is
// re-keyed whole into a new file beside it that replaces it once complete: its plaintext
// never reaches the disk, and a failure keeps the old file and its entry. A cancel is read
// before each file: the files re-keyed so far keep the new password, the rest the old.
class ProjectChangePassword : public ProjectProcessor {
public:
    using ProjectProcessor::ProjectProcessor;
    void ShowReport(int& done, int& failed, int& remaining, int warnings) override;
    void ProcessFiles() override;
    void Run() override;

    bool ChangeMasterPassword();
    void ChangeSelectedFiles();
    void ChangeAllLibraryFiles();
    // Every encrypted entry of the library, each path once (the first folder it is filed
    // under), with every folder key it has.
    struct Entry {
        LibraryEntry entry;
        std::vector<CString> folderKeys;
    };
    std::vector<Entry> CollectEncryptedEntries();
    // cancelled: the run was stopped; total and failed count the files reached.
    void ShowResult(int total, int failed, bool cancelled = false);

    Tresora::Platform::Secret oldPassword;
    int mode = 0;
    // Bytes per chunk of the re-keying (tests make it small); 0: the engine's own.
    size_t chunkSize = 0;
    // Handed to the re-keying engine (tests stop a run at its stages).
    Tresora::Security::FileCipher::StageHook stageHook;
};

}  // namespace Tresora::UI
