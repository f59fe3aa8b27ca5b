#pragma once
// One run of Tresora2CL: validates the parsed switches, expands folders into files, encrypts,
// decrypts or shreds every file, and tells the story on standard output and in the log.
#include <map>
#include <memory>
#include <vector>

#include "cltool/CommandOptions.h"
#include "core/engine/FileCipher.h"
#include "core/engine/VerifiedFolder.h"
#include "core/shred/CSecureDelete.h"
#include "platform/CString.h"

class CommandLog;

class CommandRunner {
public:
    // Exit statuses of the program.
    enum Status { AllDone = 0, SomeFailed = 1, UsageError = 2 };

    // Writes the log banner when logging is on.
    explicit CommandRunner(CommandOptions& options);
    ~CommandRunner();
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // The whole run; returns the program's exit status.
    int Run();
    bool Validate();
    void CollectFiles();
    void EncryptFiles();
    void DecryptFiles();
    void ShredFiles();

    const std::vector<CString>& FileList() const { return m_files; }

    // Handed to every engine the runner makes (for tests of what happens around a file).
    Tresora::Security::FileCipher::StageHook stageHook;

private:
    // Where a file of the list came from: a folder scan (below root, in the folder relative
    // to it) or a name given on the command line.
    struct Origin {
        CString root;
        CString folder;
        bool scanned = false;
    };
    // The path through which file i is worked on: inside a folder reached again from its
    // root without following a link (see VerifiedFolder), or its own path when it was named.
    // False (with errno) when that folder cannot be reached that way any more. The folder
    // stays open until ReleaseFolders.
    bool WorkPath(size_t i, CString& work);
    void ReleaseFolders();
    // Shreds a batch of files; per file, in order, why it was not shredded (empty: gone).
    std::vector<CString> ShredTargets(const std::vector<CSecureDelete::Target>& targets);
    // How many files one batch may hold (DurableBatch::MaxFiles).
    static size_t BatchLimit();
    // What a scan must not list: stand-ins left by a killed run (removed here) and the
    // suite's own files. True when the file is to be processed.
    bool KeepScanned(const CString& path, const CString& folder);
    // The text of work paths made by WorkPath, with the path the user knows in their place.
    CString Shown(const CString& text) const;

    void Print(const CString& text);
    void Log(const CString& text);
    // A file the run failed on: its reason on standard error and, with logging on, in the log.
    void Fail(const char* format, const CString& reason);
    // The same with different texts on standard error and in the log.
    void Fail(const CString& printed, const CString& logged);
    // The line that starts one file, on standard output and in the log.
    void Announce(const char* printed, const char* logged, const CString& path);
    // Two empty lines and the counts; in the log after a spacer line when asked.
    void Summarise(const char* format, int done, bool spacer);

    CommandOptions& m_options;
    std::vector<CString> m_files;
    std::vector<Origin> m_origins;
    struct OpenFolder {
        std::unique_ptr<Tresora::Security::VerifiedFolder> folder;
        CString shown;  // the folder's path as the user knows it, with a trailing '/'
    };
    std::map<CString, OpenFolder> m_openFolders;
    std::vector<CString> m_ownFolders;
    CString m_lastFolder;
    CString m_lastFolderReal;
    std::unique_ptr<CSecureDelete> m_shredder;
    bool m_logging;
    CommandLog* m_log;
    int m_failed = 0;
    bool m_folderProblem = false;
};
