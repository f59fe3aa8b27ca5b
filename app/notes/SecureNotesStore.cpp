#include "app/notes/SecureNotesStore.h"

#include <errno.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>

#include "app/notes/NotesDocument.h"
#include "core/engine/EncryptBuffer.h"
#include "core/engine/EngineFileOps.h"
#include "core/settings/CipherSettings.h"
#include "core/settings/RegistrySettings.h"
#include "platform/AtomicFile.h"
#include "platform/Prompt.h"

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

// Code points of UTF-8 text; a byte that starts no valid sequence stands for itself.
std::wstring Decode(const CString& s) {
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        size_t n = Platform::DecodeUtf8(s, i, cp);
        out += n ? wchar_t(cp) : wchar_t(0xDC00 + (unsigned char)s[i]);
        i += n ? n : 1;
    }
    return out;
}

// Lower case by code point, under a locale object of its own (the process locale stays).
std::wstring Lower(const CString& s) {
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

void SecureNotesStore::BuildPaths() {
    const CString folder = RegistrySettings::Instance().GetNoteLocation();
    storePath = folder + EncryptedNotesFileName;
    workingPath = folder + NotesFileName;
    tempPath = folder + NotesTempFileName;
}

void SecureNotesStore::Open() {
    BuildPaths();
    if (!loaded && Load()) loaded = true;
}

void SecureNotesStore::Reset() {
    loaded = false;
    m_loadedFromTemp = false;
    allNotes.clear();
    shownNotes.clear();
}

bool SecureNotesStore::ReadStoreFile(CString& bytes, bool& fromTemp) const {
    fromTemp = false;
    const CString* path = &storePath;
    if (!IsRegularFile(storePath)) {
        if (!IsRegularFile(tempPath)) return false;
        path = &tempPath;
        fromTemp = true;
    }
    CFile file;
    CFileException error(CFileException::none, 0, *path);
    if (!Security::EngineFileOps::OpenForReading(*path, file, &error)) throw error;
    const int64_t length = file.GetLength();
    bytes.assign(size_t(length), '\0');
    file.ReadExact(bytes.data(), bytes.size());
    return true;
}

bool SecureNotesStore::Load() {
    if (RegistrySettings::Instance().GetNoteLocation() == "-") return false;
    CString bytes, plain, hint, name;
    bool fromTemp = false;
    try {
        if (!ReadStoreFile(bytes, fromTemp)) return false;
    } catch (const CFileException&) {
        return false;
    }
    CString password = m_account.GetPassword();
    int r = Security::DecryptBuffer(bytes, password, plain, hint, name);
    Platform::SecureWipe(password);
    if (r != 0) return false;
    std::vector<SecureNotePtr> notes;
    const bool parsed = ReadNotesDocument(plain, notes);
    Platform::SecureWipe(plain);
    if (!parsed) return false;
    allNotes = notes;
    shownNotes.insert(shownNotes.end(), notes.begin(), notes.end());
    m_loadedFromTemp = fromTemp;
    return true;
}

CString SecureNotesStore::WriteStoreFile(const CString& document, const CString& password) {
    Security::CipherSettings settings;
    settings.LoadDefaults();
    CString encrypted;
    int r = Security::EncryptBuffer(document, NotesFileName, password, m_account.GetHint(),
                                    settings, encrypted);
    if (r != 0) return "the notes could not be encrypted (" + std::to_string(r) + ")";
    struct stat old;
    const unsigned permissions = IsRegularFile(storePath, &old) ? (old.st_mode & 07777) : 0600;
    try {
        Platform::AtomicFileWriter writer(storePath, permissions);
        writer.File().Write(encrypted.data(), encrypted.size());
        if (writeHook) writeHook(WriteStage::TempWritten);
        writer.Commit(Platform::AtomicFileWriter::Mode::Replace);
        if (writeHook) writeHook(WriteStage::Replaced);
    } catch (const CFileException& e) {
        return e.what();
    }
    return CString();
}

bool SecureNotesStore::Refuse(const CString& reason) const {
    Platform::ShowPrompt("Your Secure Notes could not be saved: " + reason, kMessageTitle,
                         Platform::PromptIcon::Error, Platform::PromptButtons::Ok);
    return false;
}

bool SecureNotesStore::Save() {
    const CString folder = RegistrySettings::Instance().GetNoteLocation();
    if (folder == "-" || storePath.empty())
        return Refuse("no folder has been chosen for them.");
    if (!loaded && (IsRegularFile(storePath) || IsRegularFile(tempPath)))
        return Refuse("the Secure Notes file " + storePath +
                      " could not be opened with your Master password, so it is left as it is.");
    CString document = WriteNotesDocument(allNotes);
    CString password = m_account.GetPassword();
    const CString error = WriteStoreFile(document, password);
    Platform::SecureWipe(password);
    Platform::SecureWipe(document);
    if (!error.empty()) return Refuse(storePath + ": " + error);
    if (m_loadedFromTemp) {
        ::unlink(tempPath.c_str());
        Security::EngineFileOps::SyncFolder(Security::EngineFileOps::FolderOf(tempPath));
        m_loadedFromTemp = false;
    }
    loaded = true;  // the file now holds exactly these notes
    return true;
}

bool SecureNotesStore::ChangePassword(const CString& oldPassword, const CString& newPassword) {
    BuildPaths();
    if (RegistrySettings::Instance().GetNoteLocation() == "-") return true;
    CString bytes, plain, hint, name;
    bool fromTemp = false;
    try {
        if (!ReadStoreFile(bytes, fromTemp)) return true;
    } catch (const CFileException&) {
        return false;
    }
    if (Security::DecryptBuffer(bytes, oldPassword, plain, hint, name) != 0) return false;
    const CString error = WriteStoreFile(plain, newPassword);
    Platform::SecureWipe(plain);
    if (!error.empty()) return false;
    if (fromTemp) {
        ::unlink(tempPath.c_str());
        m_loadedFromTemp = false;
    }
    return true;
}

SecureNotePtr SecureNotesStore::FindNote(int32_t id) const {
    for (const SecureNotePtr& n : allNotes)
        if (n->id == id) return n;
    return nullptr;
}

void SecureNotesStore::UpdateNote(int32_t id, const SecureNote& note) {
    SecureNotePtr n = FindNote(id);
    if (!n || n.get() == &note) return;
    n->title = note.title;
    n->category = note.category;
    n->details = note.details;
    n->detailsRTF = note.detailsRTF;
}

void SecureNotesStore::DeleteNote(int32_t id) {
    auto it = std::find_if(allNotes.begin(), allNotes.end(),
                           [id](const SecureNotePtr& n) { return n->id == id; });
    if (it != allNotes.end()) allNotes.erase(it);
}

void SecureNotesStore::Filter(const CString& search) {
    shownNotes.clear();
    const std::wstring needle = Lower(search);
    for (const SecureNotePtr& n : allNotes)
        if (Lower(n->title).find(needle) != std::wstring::npos) shownNotes.push_back(n);
}

SecureNotePtr SecureNotesStore::CreateNote() const {
    auto note = std::make_shared<SecureNote>();
    while (FindNote(note->id)) note->id = SecureNote().id;
    return note;
}

}  // namespace Tresora
