/*
 * Keeps the secure notes in memory and in one encrypted file. Open reads the file through Load and
 * OpenStore, Save encrypts all notes back into it, and the loaded flag links the two: Save refuses
 * to replace a file that was not read. A change of password takes two steps, with ChangePassword
 * writing a pending file and FinishPasswordChange adopting or abandoning it. The list of all notes
 * and the shown list share the same note objects.
 */
#include "app/notes/SecureNotesStore.h"

#include <errno.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>

#include "app/notes/NotesDocument.h"
#include "app/notes/NotesRekey.h"
#include "core/engine/EncryptBuffer.h"
#include "core/engine/EngineFileOps.h"
#include "core/settings/CipherSettings.h"
#include "core/settings/RegistrySettings.h"
#include "platform/AtomicFile.h"
#include "platform/Prompt.h"
#include "platform/PathParts.h"

namespace Tresora {

namespace {

const char kMessageTitle[] = "Tresora 2";

// A regular file (never judged through a symbolic link) under path.
bool IsRegularFile(const CString& path, struct stat* status = nullptr) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (status) *status = st;
    return true;
}

// What stands under path when it is neither nothing nor a regular file: "a symbolic link",
// "not a regular file"; empty otherwise. Such a store is never read, re-keyed or replaced.
CString OddEntry(const CString& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return CString();
    return S_ISLNK(st.st_mode) ? "a symbolic link" : "not a regular file";
}

// The encrypted bytes of the regular file at path. Throws CFileException.
CString ReadEncryptedFile(const CString& path) {
    CFile file;
    CFileException error(CFileException::none, 0, path);
    if (!Security::EngineFileOps::OpenForReading(path, file, &error)) throw error;
    CString bytes(size_t(file.GetLength()), '\0');
    file.ReadExact(bytes.data(), bytes.size());
    return bytes;
}

// True, with the document in plain, when the file at path opens with password.
bool OpensWith(const CString& path, const CString& password, CString& plain) {
    CString bytes, hint, name;
    try {
        bytes = ReadEncryptedFile(path);
    } catch (const CFileException&) {
        return false;
    }
    return Security::DecryptBuffer(bytes, password, plain, hint, name) == 0;
}

// Code points of UTF-8 text; a byte that starts no valid sequence stands for itself.
std::wstring Decode(const CString& s) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        size_t n = Platform::DecodeUtf8(s, i, cp);
        // Byte 0xE9 on its own becomes 0xDCE9, a value from the surrogate range that stands for no
        // character, so such a byte does not match a real letter in a search.
        out += n ? wchar_t(cp) : wchar_t(0xDC00 + (unsigned char)s[i]);
        i += n ? n : 1;
    }
    return out;
}

// Lower case by code point, under a locale object of its own (the process locale stays).
std::wstring Lower(const CString& s) {
    // Made once, on first use. If C.UTF-8 is not available, the plain C locale takes its place.
    static locale_t utf8 = [] {
        locale_t l = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return l ? l : ::newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    }();
    std::wstring w = Decode(s);
    for (wchar_t& c : w) c = wchar_t(::towlower_l(wint_t(c), utf8));
    return w;
}

}  // namespace

SecureNotesStore::SecureNotesStore(NotesAccount& account) : m_account(account) {}

SecureNotesStore::~SecureNotesStore() = default;

// The file names are appended directly, with no separator added here. A location of "-" means that
// no folder has been chosen; callers test for it themselves.
void SecureNotesStore::BuildPaths() {
    const CString folder = RegistrySettings::Instance().GetNoteLocation();
    storePath = folder + EncryptedNotesFileName;
    workingPath = folder + NotesFileName;
    tempPath = folder + NotesTempFileName;
}

void SecureNotesStore::Open() {
    BuildPaths();
    // A failed load leaves the flag unset, so the next Open tries again, while a loaded store is
    // not read twice.
    if (!loaded && Load()) loaded = true;
}

void SecureNotesStore::Reset() {
    loaded = false;
    m_loadedFromTemp = false;
    allNotes.clear();
    shownNotes.clear();
}

// Falls back to the temporary file only when nothing at all stands under the store's path; a link
// or folder there blocks the fallback. False means no file was found, and a file that cannot be
// read throws CFileException.
bool SecureNotesStore::ReadStoreFile(CString& bytes, bool& fromTemp) const {
    fromTemp = false;
    const CString* path = &storePath;
    if (!IsRegularFile(storePath)) {
        if (!OddEntry(storePath).empty() || !IsRegularFile(tempPath)) return false;
        path = &tempPath;
        fromTemp = true;
    }
    bytes = ReadEncryptedFile(*path);
    return true;
}

// Decrypts the store into plain and reports in found whether there was a file, so callers can tell
// a missing store from one that does not open with this password.
bool SecureNotesStore::OpenStore(const CString& password, Platform::WipedText& plain,
                                 bool& found) {
    CString bytes, hint, name;
    bool fromTemp = false;
    found = ReadStoreFile(bytes, fromTemp);
    bool opened = found && Security::DecryptBuffer(bytes, password, plain, hint, name) == 0;
    // A change of password that a crash interrupted is settled first: the file that opens with
    // this password is the store.
    const auto settled = NotesRekey::Settle(storePath, opened, [&](const CString& pending) {
        return OpensWith(pending, password, plain);
    });
    if (settled == NotesRekey::Settled::Adopted) {
        opened = found = true;
        // What a failed Windows save left held the notes under the old password.
        if (fromTemp) RemoveWindowsTemp();
        fromTemp = false;
    }
    // The retry is only for a store under its proper name and a real password; the temporary file
    // is never re-keyed here.
    if (!opened && found && !fromTemp && !password.empty())
        opened = RekeyFromEmptyPassword(bytes, password, plain);
    m_loadedFromTemp = opened && fromTemp;
    return opened;
}

bool SecureNotesStore::RekeyFromEmptyPassword(const CString& bytes, const CString& password,
                                              Platform::WipedText& plain) {
    // Earlier versions saved the notes of the session that made the account under an empty
    // password. Such a store is put under the account's password in one step, notes kept.
    CString hint, name;
    if (Security::DecryptBuffer(bytes, CString(), plain, hint, name) != 0) return false;
    // When the rewrite fails the store counts as not opened, and the notes already decrypted are
    // wiped.
    if (!WriteStoreFile(plain, password, storePath).empty()) {
        plain.Wipe();
        return false;
    }
    return true;
}

void SecureNotesStore::RemoveWindowsTemp() {
    // The folder is synced after a successful removal, so that the file does not come back after a
    // crash.
    if (::unlink(tempPath.c_str()) == 0)
        Security::EngineFileOps::SyncFolder(Tresora::Platform::FolderOf(tempPath));
}

bool SecureNotesStore::Load() {
    if (RegistrySettings::Instance().GetNoteLocation() == "-") return false;
    if (!OddEntry(storePath).empty()) return false;
    Platform::WipedText plain;
    bool found = false, opened = false;
    const Platform::Secret password = m_account.GetPassword();
    try {
        opened = OpenStore(password.Str(), plain, found);
    } catch (const CFileException&) {
        opened = false;
    }
    if (!opened) return false;
    std::vector<SecureNotePtr> notes;
    const bool parsed = ReadNotesDocument(plain, notes);
    // Wiped before the result is tested, so the decrypted document does not linger on either path.
    plain.Wipe();
    if (!parsed) return false;
    allNotes = notes;
    shownNotes.insert(shownNotes.end(), notes.begin(), notes.end());
    return true;
}

// Encrypts document and writes it to path. Returns an empty string on success, otherwise the
// reason in words that Save can show.
CString SecureNotesStore::WriteStoreFile(const CString& document, const CString& password,
                                         const CString& path) {
    if (password.empty()) return "there is no Master password to encrypt them with.";
    Security::CipherSettings settings;
    settings.LoadDefaults();
    CString encrypted;
    int r = Security::EncryptBuffer(document, NotesFileName, password, m_account.GetHint(),
                                    settings, encrypted);
    if (r != 0) return "the notes could not be encrypted (" + std::to_string(r) + ")";
    struct stat old;
    // The mode is taken from the store even when path is the pending file, so a change of password
    // keeps the permissions. A first store gets 0600, readable and writable by its owner only.
    const unsigned permissions = IsRegularFile(storePath, &old) ? (old.st_mode & 07777) : 0600;
    try {
        Platform::AtomicFileWriter writer(path, permissions);
        // The data goes to the writer's file first and reaches path with Commit. The hook, when
        // set, is called on both sides of that step.
        writer.File().Write(encrypted.data(), encrypted.size());
        if (writeHook) writeHook(WriteStage::TempWritten);
        writer.Commit(Platform::AtomicFileWriter::Mode::Replace);
        if (writeHook) writeHook(WriteStage::Replaced);
    } catch (const CFileException& e) {
        return e.what();
    }
    return CString();
}

// Returns false in every case, so that Save can show the reason and fail in one statement.
bool SecureNotesStore::Refuse(const CString& reason) const {
    Platform::ShowPrompt("Your Secure Notes could not be saved: " + reason, kMessageTitle,
                         Platform::PromptIcon::Error, Platform::PromptButtons::Ok);
    return false;
}

bool SecureNotesStore::Save() {
    const CString folder = RegistrySettings::Instance().GetNoteLocation();
    if (folder == "-" || storePath.empty())
        return Refuse("no folder has been chosen for them.");
    // Checked before anything is written, because replacing the path would put a regular file
    // where the link or other entry stood.
    const CString odd = OddEntry(storePath);
    if (!odd.empty())
        return Refuse("the Secure Notes file " + storePath + " is " + odd +
                      ", so it is left as it is.");
    // A file exists but its notes are not in memory, so saving now would replace them with
    // whatever the list holds, perhaps nothing. With no file present, an unloaded store may be
    // saved for the first time.
    if (!loaded && (IsRegularFile(storePath) || IsRegularFile(tempPath)))
        return Refuse("the Secure Notes file " + storePath +
                      " could not be opened with your Master password, so it is left as it is.");
    Platform::WipedText document(WriteNotesDocument(allNotes));
    const CString error = WriteStoreFile(document, m_account.GetPassword().Str(), storePath);
    document.Wipe();
    if (!error.empty()) return Refuse(storePath + ": " + error);
    // The temporary file is removed only now that the store holds its notes; before the write it
    // was their only copy.
    if (m_loadedFromTemp) {
        RemoveWindowsTemp();
        m_loadedFromTemp = false;
    }
    loaded = true;  // the file now holds exactly these notes
    return true;
}

// First step of a password change: the notes are written under the new password to the pending
// file, beside the store. FinishPasswordChange has to follow with the outcome. True also means
// that there was nothing to re-encrypt.
bool SecureNotesStore::ChangePassword(const CString& oldPassword, const CString& newPassword) {
    BuildPaths();
    if (RegistrySettings::Instance().GetNoteLocation() == "-") return true;
    if (!OddEntry(storePath).empty()) return false;
    Platform::WipedText plain;
    bool found = false, opened = false;
    try {
        opened = OpenStore(oldPassword, plain, found);
    } catch (const CFileException&) {
        return false;
    }
    // No file at all is a success, while a file that the old password does not open is a failure.
    if (!opened) return !found;
    return WriteStoreFile(plain, newPassword, NotesRekey::PendingPath(storePath)).empty();
}

// Second step: adopted puts the pending file in the store's place, otherwise it is given up. The
// temporary file goes only after adoption has succeeded.
bool SecureNotesStore::FinishPasswordChange(bool adopted) {
    BuildPaths();
    if (RegistrySettings::Instance().GetNoteLocation() == "-") return true;
    if (!adopted) return NotesRekey::Abandon(storePath);
    if (!NotesRekey::Adopt(storePath)) return false;
    // What a failed Windows save left held the notes under the old password.
    if (IsRegularFile(tempPath)) RemoveWindowsTemp();
    return true;
}

SecureNotePtr SecureNotesStore::FindNote(int32_t id) const {
    for (const SecureNotePtr& n : allNotes)
        if (n->id == id) return n;
    return nullptr;
}

// Changes the shared object in place, so the shown list and other holders see the new values at
// once. The id stays, and an unknown id or the note itself as source changes nothing.
void SecureNotesStore::UpdateNote(int32_t id, const SecureNote& note) {
    SecureNotePtr n = FindNote(id);
    if (!n || n.get() == &note) return;
    n->title = note.title;
    n->category = note.category;
    n->details = note.details;
    n->detailsRTF = note.detailsRTF;
}

void SecureNotesStore::DeleteNote(int32_t id) {
    if (SecureNotePtr note = FindNote(id)) DeleteNote(note);
}

// Compares pointers, not contents. The shown list still holds the note until Filter or Reset
// rebuilds or empties it.
void SecureNotesStore::DeleteNote(const SecureNotePtr& note) {
    auto it = std::find(allNotes.begin(), allNotes.end(), note);
    if (it != allNotes.end()) allNotes.erase(it);
}

// Matches titles only, without regard to case, and keeps the order of the full list. An empty
// search is found in every title and so shows all notes.
void SecureNotesStore::Filter(const CString& search) {
    shownNotes.clear();
    const std::wstring needle = Lower(search);
    for (const SecureNotePtr& n : allNotes)
        if (Lower(n->title).find(needle) != std::wstring::npos) shownNotes.push_back(n);
}

// Draws new ids until one is free among all notes. The note is not added to any list here; that is
// left to the caller.
SecureNotePtr SecureNotesStore::CreateNote() const {
    auto note = std::make_shared<SecureNote>();
    while (FindNote(note->id)) note->id = SecureNote().id;
    return note;
}

}  // namespace Tresora
