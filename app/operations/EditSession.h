#pragma once
// One edit of an encrypted file: the file is held locked, copied into a private work folder,
// decrypted there, opened with the editing program and waited for, re-encrypted with the same
// password and hint and put back over the encrypted file. A record in the records file names
// the plaintext from before it exists until it is gone, so a crash leaves nothing unnamed.
#include <sys/stat.h>

#include <functional>

#include "app/operations/DocumentedFiles.h"
#include "app/operations/EditWorkFolder.h"
#include "core/progress/ProgressItem.h"
#include "platform/CString.h"
#include "platform/Secret.h"
#include "platform/File.h"

namespace Tresora::Operations {

inline constexpr const char* kMainSessionMutex = "{776C228D-5A62-4b58-93C1-540DEB25CC84}";
inline constexpr const char* kLauncherSessionMutex = "{DE53F0A2-F01C-44c4-958C-9B785FF8659B}";

// Opens the plaintext with its editing program and returns once the program is done with it.
class EditLauncher {
public:
    virtual ~EditLauncher() = default;
    virtual void LaunchAndWait(const CString& plaintextPath, const CString& name) = 0;
};

class EditSession {
public:
    EditSession(Tresora::UI::ProgressItem* fileProgress, bool anotherSession);
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    // Runs one session. True when it ended as designed (the changes are back in the encrypted
    // file, or there was nothing to save); false when it failed and the user may try again.
    // The password is wiped before Run returns.
    bool Run(CString path, bool launch, bool reencrypt, Platform::Secret password, EditLauncher& launcher);

    // The program's session mutex ("{GUID}", held for the life of the process).
    CString mutexName = kMainSessionMutex;
    // Where work folders and the records file live; empty: the private runtime folder.
    CString runtimeFolder;
    // Offers the records of sessions that never ended (the recovery dialog); empty: none.
    std::function<void(DocumentedFiles&)> offerRecovery;
    // Runs one blocking step (copies, ciphers, shredding) while the window stays responsive;
    // empty: on the calling thread.
    std::function<void(const std::function<void()>&)> runBlocking;

    bool AnotherSession() const { return m_anotherSession; }
    // The path under which the last session left its edit when the original changed meanwhile.
    const CString& SavedBeside() const { return m_savedBeside; }

    // The save-problem text for an encrypted file.
    static CString SaveProblemText(const CString& path);
    // First up to 5000 bytes all zero (an empty file included).
    static bool IsBlankFile(const CString& path);

private:
    struct Identity {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        struct timespec mtime {};
        struct timespec ctime {};
        mode_t mode = 0;
    };

    void Blocking(const std::function<void()>& step);
    bool Hold(CString& error, bool& locked);
    void ReportAlreadyOpen();
    bool CheckBeforeCopy(const CString& folder, CString& error);
    bool CopyHeldFile(const CString& destination, CString& error);
    bool DecryptCopy(CString& copyPath, CString& hint);
    bool Reencrypt(const CString& plainPath, const CString& hint, CString& encryptedPath);
    bool CopyBack(const CString& encryptedPath, CString& error, bool& savedBeside);
    bool OriginalUnchanged() const;
    void Fail(const CString& text);
    bool KeepDecrypted(const CString& plainPath);
    // The steps of Run: a decryption in place without the editor; the held file copied into
    // the work folder with the record naming its plaintext (false: all undone and reported);
    // the end that shreds the folder and drops the record; the save of the edited plaintext.
    bool DecryptInPlace();
    bool OpenCopy(DocumentedFiles& records, CString& copyPath, CString& plainPath);
    bool Finish(DocumentedFiles& records, bool result);
    bool SaveEdited(DocumentedFiles& records, const CString& decrypted, const CString& hint);

    Tresora::UI::ProgressItem* m_fileProgress;
    bool m_anotherSession;
    CString m_path;
    CString m_name;
    Platform::Secret m_password;
    CFile m_hold;
    Identity m_identity;
    EditWorkFolder m_folder;
    CString m_savedBeside;
};

// Writes the encrypted file at source over destination: the trailer is checked, the data is
// staged beside destination with mode, synced and renamed into place, the folder synced.
// Without replace an existing destination is kept and the call fails. False with error set on
// any failure; destination is then untouched.
bool ReplaceWithEncrypted(const CString& source, const CString& destination, mode_t mode,
                          CString& error, bool replace = true);

}  // namespace Tresora::Operations
