#pragma once
// What a front end asks of the batch engine: which operation, on which files and folders,
// with which password. Dialogs and password questions stay in the front end; the plan is
// complete before the run starts.
#include <atomic>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "core/batch/SessionEnd.h"
#include "core/engine/FileCipher.h"
#include "core/progress/ProgressItem.h"
#include "core/settings/CipherSettings.h"
#include "platform/CString.h"
#include "platform/Secret.h"

namespace Tresora::Batch {

enum class Operation {
    Encrypt,      // each file into its ".t2p" beside it; the plaintext shredded once that is durable
    Decrypt,      // each ".t2p" back into its plaintext beside it; the encrypted file removed then
    Shred,        // each file overwritten and deleted
    EncryptCopy,  // an encrypted copy of each file in stagingFolder (for a zip, a self-extracting
                  // file or a mail); the sources stay as they are, and a stop keeps the copies
                  // already finished
    DecryptCopy,  // a decrypted copy of each ".t2p" in stagingFolder (or its copyFolder); the
                  // encrypted files stay as they are, and a stop keeps the copies of the batches
                  // already committed
    Rekey,        // each ".t2p" under the new password (password, hint) in place of oldPassword,
                  // replaced in one step once the new file is on the disk; a stop keeps the files
                  // re-keyed so far and leaves the others under the old password
};

// The hint and cipher one file is to be encrypted with, where they are not the plan's own.
struct FileKeying {
    CString hint;
    std::optional<Security::CipherSettings> cipher;  // none: the current settings
};

struct BatchPlan {
    BatchPlan() = default;
    BatchPlan(const BatchPlan&) = delete;
    BatchPlan& operator=(const BatchPlan&) = delete;

    Operation operation = Operation::Encrypt;
    std::vector<CString> folders;  // every file below each, links never followed
    std::vector<CString> files;    // named one by one
    // For a list made of folders expanded before the run (the main window's library, the file
    // manager's selection): the folder the user chose that files[k] lies below. Such a file is
    // reached from that folder the way a scanned file is, so that a folder below it swapped
    // for a link meanwhile leads nowhere. Empty, or past the end: reached by its own path.
    std::vector<CString> fileRoots;
    Platform::Secret password;     // not used by Shred
    CString hint;                  // Encrypt, EncryptCopy and Rekey
    bool obfuscateNames = false;   // made-up output names
    Platform::Secret oldPassword;  // Rekey: what opens the files
    // Rekey: each file renamed as an encryption under the current settings names it
    // (obfuscateNames, hideExtensions); otherwise it keeps its name.
    bool rekeyRenames = false;
    bool hideExtensions = false;
    size_t rekeyChunkSize = 0;     // Rekey: bytes deciphered at a time (0: the engine's own)
    CString stagingFolder;         // EncryptCopy, DecryptCopy: where the copies go
    // EncryptCopy, DecryptCopy: the folder for the copy of the file at index of the run's list (when set,
    // in place of stagingFolder), so that copies of files of the same name from different
    // folders keep their names. Called from the run's threads, one file at a time each;
    // empty: the copy of that file fails.
    std::function<CString(size_t index, const CString& path)> copyFolder;
    // Every file worked on by the thread that runs the engine, so that the observer is always
    // called there (a window that pumps its events between two files); otherwise small files
    // are encrypted on several threads side by side.
    bool oneThread = false;
    // The "current file" bar of a front end: moved through each file large enough to be
    // worked on alone (encrypted, decrypted or shredded). Not owned; null: none.
    Tresora::UI::ProgressItem* progress = nullptr;
    // Handed to every file engine of the run (for tests of what happens around a file).
    Security::FileCipher::StageHook stageHook;
    // Encrypt, Decrypt, EncryptCopy, DecryptCopy: a run that is stopped puts back what it had
    // finished before it ends (the windows' Cancel): the files it encrypted are decrypted
    // again, those it decrypted encrypted again with the hint and cipher they had, its copies
    // removed (decrypted ones shredded). BatchObserver::ItemUndone tells each.
    bool undoOnStop = false;
    // Encrypt: the hint and cipher of files[k] at keying[k], in place of hint and the current
    // settings (the putting back of a stopped decryption). Empty: the plan's own for all.
    std::vector<std::optional<FileKeying>> keying;
};

// Where a run learns that it is to stop: a flag a signal handler may set, or the token of
// the thread that runs it, and always the end of the program asked for by a signal
// (SessionEnd). Read before each file; never a round trip to a window.
class StopRequest {
public:
    StopRequest() = default;
    explicit StopRequest(const std::atomic<bool>& flag) : m_flag(&flag) {}
    explicit StopRequest(std::stop_token token) : m_token(std::move(token)) {}
    // A window's own cancel flag behind a call: it must be as cheap as reading a flag and may
    // be read from any of the run's threads.
    explicit StopRequest(std::function<bool()> asked) : m_asked(std::move(asked)) {}
    bool Requested() const {
        return (m_flag && m_flag->load(std::memory_order_relaxed)) || m_token.stop_requested() ||
               (m_asked && m_asked()) || SessionEndRequested();
    }

private:
    const std::atomic<bool>* m_flag = nullptr;
    std::stop_token m_token;
    std::function<bool()> m_asked;
};

}  // namespace Tresora::Batch
