#pragma once
// The secure-notes store: every note of the account in one encrypted file,
// "T2_SecureNotes.t2n.t2p" in the folder of the setting "noteloc" (a folder ending in "/", or
// "-" while none is chosen). The file is decrypted and encrypted in memory only: its plain
// document never gets a name on disk. A save replaces the file in one step (a crash leaves the
// old or the new file), and a file that did not load (wrong password, damage) is never
// overwritten. Everything runs on the UI thread.
#include <cstdint>
#include <functional>
#include <vector>

#include "app/notes/NotesAccount.h"
#include "app/notes/SecureNote.h"
#include "platform/CString.h"

namespace Tresora {

inline constexpr const char* NotesFileName = "T2_SecureNotes.t2n";
inline constexpr const char* EncryptedNotesFileName = "T2_SecureNotes.t2n.t2p";
// A store file the Windows version left under this name when its save failed midway.
inline constexpr const char* NotesTempFileName = "T2_SecureNotes.t2nt.t2p";

class SecureNotesStore {
public:
    // The moments of a save or re-keying, reported to the write hook (for tests).
    enum class WriteStage {
        TempWritten,  // the new file is complete beside the store under a temporary name
        Replaced,     // the new file has the store's name, synced with its folder
    };

    explicit SecureNotesStore(NotesAccount& account);
    ~SecureNotesStore();
    SecureNotesStore(const SecureNotesStore&) = delete;
    SecureNotesStore& operator=(const SecureNotesStore&) = delete;

    // Builds the paths from "noteloc" and, unless loaded, reads the store file once.
    void Open();
    // Writes allNotes into the store file. Refused while no folder is chosen or while a store
    // file exists that did not load. A false result has been shown to the user.
    bool Save();
    // The first half of a change of password: the notes of the store file, opened with the old
    // password, are written under the new one (with the account's current hint) beside it, and
    // the store keeps opening with the old password. False, nothing changed, on a wrong old
    // password, damage, a link in the store's place or a write error; true when there is no
    // store file.
    bool ChangePassword(const CString& oldPassword, const CString& newPassword);
    // The second half, once the account file holds the new password (adopted) or kept the old
    // one: the notes under the new password replace the store, or are dropped. A crash or a
    // failure between the halves is settled by the next read of the store (NotesRekey).
    bool FinishPasswordChange(bool adopted);

    SecureNotePtr FindNote(int32_t id) const;
    // Copies title, category and the details (not the id) into the first note with id.
    void UpdateNote(int32_t id, const SecureNote& note);
    // Removes the first note with id from allNotes (shownNotes is left alone).
    void DeleteNote(int32_t id);
    // Removes that very note from allNotes (shownNotes is left alone); two notes read from a
    // file may share an id.
    void DeleteNote(const SecureNotePtr& note);
    // shownNotes = the notes of allNotes whose title holds the search text, ignoring case.
    void Filter(const CString& search);
    // A new note (not yet in a list) whose id no note of allNotes has.
    SecureNotePtr CreateNote() const;
    // Forgets the notes: not loaded, both lists empty. The next Open reads the file again.
    void Reset();

    CString workingPath;  // folder + NotesFileName: the document's name; never created
    CString storePath;
    CString tempPath;
    bool loaded = false;
    std::vector<SecureNotePtr> allNotes;
    std::vector<SecureNotePtr> shownNotes;

    // Called at each stage of a write; may throw CFileException to inject a fault.
    std::function<void(WriteStage)> writeHook;

private:
    void BuildPaths();
    bool Load();
    // The encrypted bytes of the store file (or of a file left by a failed Windows save).
    // False when neither exists; throws CFileException when one cannot be read.
    bool ReadStoreFile(CString& bytes, bool& fromTemp) const;
    // Opens the store with password after settling an interrupted change of password: true
    // with its document in plain. found: there was a store file. Throws CFileException.
    bool OpenStore(const CString& password, Platform::WipedText& plain, bool& found);
    // A store file (bytes) that opens with the empty password is rewritten under password:
    // true with its document in plain.
    bool RekeyFromEmptyPassword(const CString& bytes, const CString& password,
                                Platform::WipedText& plain);
    void RemoveWindowsTemp();
    // Encrypts the document with password and puts it in place of the file at path (the store
    // or the pending file of a change of password). Empty on success, else the reason.
    CString WriteStoreFile(const CString& document, const CString& password, const CString& path);
    bool Refuse(const CString& reason) const;

    NotesAccount& m_account;
    bool m_loadedFromTemp = false;
};

}  // namespace Tresora
