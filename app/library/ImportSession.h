#pragma once
// Importing an old project (".tvf") into a library folder, without a window: reading the
// project, sorting its files, checking them against the master password, re-encrypting those
// that the user's old passwords open, and adding the files through the main view. The import
// dialog shows what this decides and forwards the user's Import presses.
#include <cstddef>
#include <vector>

#include "app/library/FolderTreeModel.h"
#include "platform/CString.h"
#include "platform/Secret.h"
#include "platform/WipedBytes.h"

struct ImportRow {
    CString path;
    CString status;  // "OK" or "Error"
    CString reason;
};

// What the import needs of the rest of the program.
class ImportHost {
public:
    virtual ~ImportHost() = default;
    // Adds one file to a library folder; false when the library refuses it.
    virtual bool AddFileToFolder(const CString& path, const CString& folderKey) = 0;
    // Makes the folder the main view's current folder, shows it and refreshes the counts.
    virtual void ShowFolder(const CString& folderKey) = 0;
    // The master password and its hint, asked once per run.
    virtual void GetMasterCredentials(Tresora::Platform::Secret& password, CString& hint) = 0;
    // The summary with the import report when some files failed.
    virtual void ShowSummary(const CString& message, const std::vector<ImportRow>& rows) = 0;
    // Progress: which bar (0 overall, 1 per file), its label, position and range.
    virtual void Progress(int /*bar*/, const CString& /*label*/, size_t /*pos*/,
                          size_t /*range*/) {}
    // Lets waiting messages through between files.
    virtual void Pump() {}
};

// Reads the paths of a project file. Absent or unopenable: true with no paths. False when it
// is damaged (shorter than its count and lengths say, or a negative count).
bool ReadProjectFile(const CString& path, std::vector<CString>& paths);
// Not empty, with a file name that contains ".tvf" (case-sensitive).
bool IsValidProjectPath(const CString& path);

class ImportSession {
public:
    enum class Outcome {
        Invalid,          // a warning about the path or destination was shown; nothing done
        FocusPasswords,   // the user will type passwords and press Import again
        Close,            // the dialog closes with OK
        StayOpen,         // the dialog stays for another try (password list emptied)
        Stopped,          // a message stopped the run (no master password, damaged project)
    };

    ImportSession(ImportHost& host, FolderTreeModel::FolderList folders, bool singleSignOn);
    ~ImportSession();

    const FolderTreeModel::FolderList& Folders() const { return m_folders; }
    bool SingleSignOn() const { return m_singleSignOn; }

    // One press of Import with the project path, the index of the selected folder (-1: none)
    // and the typed passwords in list order.
    Outcome Import(const CString& projectPath, int destinationIndex,
                   const std::vector<Tresora::Platform::Secret>& passwords);

    // After StayOpen or FocusPasswords: the password list is to be emptied (StayOpen) or kept.
    bool ClearPasswordList() const { return m_clearPasswords; }
    const std::vector<ImportRow>& Rows() const { return m_rows; }
    const std::vector<CString>& AddedFiles() const { return m_added; }

private:
    // Adds the files that may be added to the folder of the key; the others fail.
    void AddFilesToFolder(const CString& destinationKey);
    // The rows and the summary of a finished import, and whether another password is tried.
    Outcome ReportImport();
    void ReadProject(const CString& projectPath);
    bool TakeMasterCredentials();
    void WipeCredentials();
    void ChangePasswords(const std::vector<Tresora::Platform::Secret>& passwords);
    void SetFailure(const CString& path, const CString& reason);

    ImportHost& m_host;
    FolderTreeModel::FolderList m_folders;
    bool m_singleSignOn;

    std::vector<CString> m_projectFiles;
    std::vector<CString> m_filesToAdd;
    std::vector<CString> m_unmatched;
    std::vector<CString> m_added;
    std::vector<std::pair<CString, CString>> m_failures;
    std::vector<ImportRow> m_rows;
    bool m_reload = true;
    bool m_masterCheckDone = false;
    bool m_tryPasswords = true;
    bool m_remainingUnmatched = false;
    bool m_clearPasswords = false;
    bool m_damaged = false;
    Tresora::Platform::Secret m_masterPassword;
    Tresora::Platform::WipedText m_masterHint;
};
