/*
 * Carries one encrypted file through an edit by way of a plaintext in a private work folder. Run
 * sets the password, path and name that its steps share, then either decrypts in place or goes
 * through OpenCopy, DecryptCopy, the launcher and finally SaveEdited or KeepDecrypted. Hold has to
 * succeed before the original is copied, because it opens m_hold and fills m_identity, which the
 * space check, the copy and the later change test read. When the result cannot be saved after the
 * editor has run, the work folder is released with the plaintext still in it; the other ends of a
 * launched edit shred it.
 */
#include "app/operations/EditSession.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "core/settings/CipherSettings.h"
#include "core/settings/RegistrySettings.h"
#include "core/util/TresoraResult.h"
#include "platform/AtomicFile.h"
#include "platform/PathParts.h"
#include "platform/Prompt.h"
#include "platform/ScopeGuard.h"

namespace Tresora::Operations {
namespace {
using Platform::FileNameOf;
using Platform::FolderOf;

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;

constexpr const char* kTitle = "Tresora 2 Professional";
constexpr size_t kBlankProbe = 5000;

// Builds the exception type that CFile operations throw, without throwing it, so a failed system
// call and a failed file operation give the user the same kind of text.
CString ErrnoText(int err, const CString& path) {
    return CFileException(CFileException::CauseFromErrno(err), err, path).what();
}

bool ObfuscateNames() {
    return static_cast<unsigned long>(RegistrySettings::Instance().Obfuscate) != 0;
}

PromptAnswer Tell(const CString& text, PromptIcon icon,
                  PromptButtons buttons = PromptButtons::Ok) {
    return Tresora::Platform::ShowPrompt(text, kTitle, icon, buttons);
}

// One safe file name from a trailer's stored name.
CString SafeName(const CString& stored, const CString& fallback) {
    // The stored name comes from inside the file and is joined to the work folder's path, so it
    // must not name the folder itself, its parent or nothing at all. An embedded NUL is refused
    // too, since the c_str() calls later would cut the path short there.
    CString name = FileNameOf(stored);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != CString::npos)
        return fallback;
    return name;
}

// Copies the whole of the file at fd (from its start) into out.
void CopyDescriptor(int fd, CFile& out) {
    char buf[65536];
    for (off_t offset = 0;;) {
        // pread takes its own offset and leaves the descriptor's position alone, so m_hold can be
        // copied from the start whatever was read through it before. A short read just advances
        // offset by what arrived; 0 means the end of the file.
        ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw CFileException(CFileException::CauseFromErrno(errno), errno, out.GetFilePath());
        }
        if (n == 0) break;
        out.Write(buf, size_t(n));
        offset += n;
    }
}

}  // namespace

EditSession::EditSession(Tresora::UI::ProgressItem* fileProgress, bool anotherSession)
    : m_fileProgress(fileProgress), m_anotherSession(anotherSession) {}

// Destroying a session does not shred: the destructor of m_folder only releases the folder, so a
// plaintext kept for recovery survives.
EditSession::~EditSession() = default;

CString EditSession::SaveProblemText(const CString& path) {
    return "There has been a problem whilst saving your changes back to " + path +
           ". To prevent your original file from being corrupted your last changes have not "
           "been saved.";
}

bool EditSession::IsBlankFile(const CString& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::noFollow)) return false;
    unsigned char buf[kBlankProbe];
    size_t got = 0;
    try {
        // Gathers short reads until the buffer is full or the file ends, so the verdict does not
        // depend on how the data is split. An empty file leaves got at 0 and counts as blank; a
        // file that cannot be opened or read does not, and SaveEdited then goes on without asking.
        for (size_t n; got < sizeof buf && (n = file.Read(buf + got, sizeof buf - got)) > 0;)
            got += n;
    } catch (const CFileException&) {
        return false;
    }
    for (size_t i = 0; i < got; ++i)
        if (buf[i] != 0) return false;
    return true;
}

// The steps passed in capture locals of their callers by reference, and the callers read the
// results straight afterwards. A runBlocking hook must therefore return only once the step has
// finished.
void EditSession::Blocking(const std::function<void()>& step) {
    if (runBlocking)
        runBlocking(step);
    else
        step();
}

void EditSession::Fail(const CString& text) { Tell(text, PromptIcon::Error); }

// Opens the original exclusively and records its identity. When it returns false, locked tells a
// sharing violation from the other failures, so that OpenCopy can choose the matching message.
bool EditSession::Hold(CString& error, bool& locked) {
    locked = false;
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) != 0) {
        error = ErrnoText(errno, m_path);
        return false;
    }
    // lstat does not follow a symbolic link, so a link is refused here just like a folder or a
    // device; noFollow on the open below keeps to the same rule.
    if (!S_ISREG(st.st_mode)) {
        error = m_path + " is not a regular file.";
        return false;
    }
    // A read-only file gets the owner's write bit for the open only.
    bool madeWritable = false;
    // Mode 0400, for example, becomes 0600 here. The mask 07777 drops the file type bits and keeps
    // the permission, set-id and sticky bits for the later restore.
    if (!(st.st_mode & S_IWUSR)) {
        if (::chmod(m_path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
            error = ErrnoText(errno, m_path);
            return false;
        }
        madeWritable = true;
    }
    CFileException fe(CFileException::none, 0, m_path);
    bool opened = m_hold.Open(m_path, CFile::modeReadWrite | CFile::shareExclusive | CFile::noFollow,
                              &fe);
    // The old mode goes back whether or not the open worked. Access is checked when a file is
    // opened, so m_hold stays writable after fchmod makes the file read-only again; without a
    // descriptor the path has to be used.
    if (madeWritable) {
        if (opened)
            ::fchmod(m_hold.GetHandle(), st.st_mode & 07777);
        else
            ::chmod(m_path.c_str(), st.st_mode & 07777);
    }
    if (!opened) {
        locked = fe.m_cause == CFileException::sharingViolation;
        error = fe.what();
        return false;
    }
    struct stat held {};
    if (::fstat(m_hold.GetHandle(), &held) != 0) {
        error = ErrnoText(errno, m_path);
        m_hold.Abort();
        return false;
    }
    // Taken from the descriptor after the mode has been restored, because a chmod moves ctime.
    // Values from the first lstat would make a read-only file look changed in OriginalUnchanged,
    // and the edit would be saved beside it for no reason.
    m_identity = {held.st_dev, held.st_ino, held.st_size, held.st_mtim, held.st_ctim,
                  mode_t(held.st_mode & 07777)};
    return true;
}

// The work folder was created before Hold was tried, so it is removed here before the prompt waits
// for the user. No record exists yet at this point.
void EditSession::ReportAlreadyOpen() {
    m_folder.Shred();
    if (m_anotherSession)
        Tell(m_name + " is already open for editing by another copy of Tresora 2 Professional.\n\n"
                      "Please close " + m_name + " and try again.",
             PromptIcon::Information);
    else
        Tell(m_name + " is already open for editing by another program and cannot be edited.",
             PromptIcon::Information);
}

bool EditSession::CheckBeforeCopy(const CString& folder, CString& error) {
    // Looks at the held descriptor with the size Hold recorded, so the file tested is the one that
    // CopyHeldFile will copy, even if the path now names another file.
    if (!Tresora::Security::HasTrailerTagAt(m_hold, m_identity.size)) {
        error = m_path + " is not an encrypted file.";
        return false;
    }
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) {
        error = ErrnoText(errno, folder);
        return false;
    }
    // The copy and its plaintext, which is never larger.
    const unsigned long long needed = 2ull * static_cast<unsigned long long>(m_identity.size);
    // f_bavail counts the blocks open to unprivileged processes, in units of f_frsize, so space
    // reserved for root is left out. A 10 MB file needs 20 MB, and exactly that much free is
    // enough.
    const unsigned long long free = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    if (needed > free) {
        // Rounds up to whole units of 1048576 bytes: 1 byte and 1048576 bytes both give 1, 1048577
        // bytes give 2.
        auto mb = [](unsigned long long bytes) { return std::to_string((bytes + 1048575) / 1048576); };
        error = "there is not enough free space in " + folder + " to edit " + m_name + ": it needs " +
                mb(needed) + " MB, " + mb(free) + " MB are free.";
        return false;
    }
    return true;
}

bool EditSession::CopyHeldFile(const CString& destination, CString& error) {
    bool ok = false;
    Blocking([&] {
        // Exceptions are caught inside the step and turned into error text, so none has to travel
        // through the runBlocking hook. ok is set last, after Close has returned, so a failure at
        // any earlier point leaves it false.
        try {
            CFile out(destination, CFile::modeWrite | CFile::modeCreate | CFile::createExclusive |
                                       CFile::noFollow, 0600);
            CopyDescriptor(m_hold.GetHandle(), out);
            out.Close();
            ok = true;
        } catch (const CFileException& e) {
            error = e.what();
        }
    });
    return ok;
}

// copyPath goes in as the encrypted copy and is handed to ProcessFile by reference; Run treats its
// value afterwards as the plaintext's path. The hint is passed on to Reencrypt so that the new
// file carries it as well.
bool EditSession::DecryptCopy(CString& copyPath, CString& hint) {
    int code = 0;
    Blocking([&] {
        CFile source;
        Tresora::Security::FileDecryptor decryptor(&source, ObfuscateNames() ? 1 : 0, m_password.Str());
        decryptor.progress = m_fileProgress;
        decryptor.failIfExists = true;
        code = decryptor.ProcessFile(copyPath, hint, false, CString());
    });
    if (code == 0) return true;
    Tell(Tresora::Utils::CTresoraResult::getStringResult(code) + "Password hint: " +
             Tresora::Security::GetPasswordHint(m_path),
         PromptIcon::Error);
    return false;
}

bool EditSession::Reencrypt(const CString& plainPath, const CString& hint, CString& encryptedPath) {
    for (;;) {
        int code = 0;
        // The output path and the hint are fresh copies on each round, so whatever a failed
        // attempt did to them does not reach the retry. encryptedPath is set on success alone.
        CString out = plainPath;
        Blocking([&] {
            Tresora::Security::CipherSettings settings;
            settings.LoadDefaults();
            CFile source;
            Tresora::Security::FileEncryptor encryptor(&source, ObfuscateNames(), m_password.Str(),
                                                       settings);
            encryptor.progress = m_fileProgress;
            CString storedHint = hint;
            code = encryptor.ProcessFile(out, storedHint, false, CString());
        });
        if (code == 0) {
            encryptedPath = out;
            return true;
        }
        // The edited plaintext and its record stay: recovery offers them when the user gives up.
        CString text = CString(kTitle) + " was unable to re-encrypt " + plainPath +
                       " due to the following reason: " +
                       Tresora::Utils::CTresoraResult::getStringResult(code);
        if (Tell(text, PromptIcon::Error, PromptButtons::RetryCancel) != PromptAnswer::Retry)
            return false;
    }
}

// fstat on the held descriptor shows whether the file itself changed, and lstat on the path shows
// whether the name still leads to it. A program that saves by renaming a new file over the old one
// leaves the held file's contents alone, but the device and inode under the name then differ. Any
// failed call counts as a change, which leads to saving beside rather than over.
bool EditSession::OriginalUnchanged() const {
    struct stat now {};
    if (::fstat(m_hold.GetHandle(), &now) != 0) return false;
    struct stat named {};
    if (::lstat(m_path.c_str(), &named) != 0) return false;
    auto same = [](const struct timespec& a, const struct timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return named.st_dev == m_identity.dev && named.st_ino == m_identity.ino &&
           now.st_size == m_identity.size && same(now.st_mtim, m_identity.mtime) &&
           same(now.st_ctim, m_identity.ctime);
}

bool ReplaceWithEncrypted(const CString& source, const CString& destination, mode_t mode,
                          CString& error, bool replace) {
    if (!Tresora::Security::HasTrailerTag(source)) {
        error = source + " is not an encrypted file.";
        return false;
    }
    try {
        CFile in(source, CFile::modeRead | CFile::noFollow);
        Tresora::Platform::AtomicFileWriter writer(destination, mode);
        // The data goes to the writer's staged file, and Commit follows once the whole copy has
        // succeeded. A read or write error throws before that and leaves destination as it was.
        CopyDescriptor(in.GetHandle(), writer.File());
        writer.Commit(replace ? Tresora::Platform::AtomicFileWriter::Mode::Replace
                              : Tresora::Platform::AtomicFileWriter::Mode::NoReplace);
        return true;
    } catch (const CFileException& e) {
        error = e.what();
        return false;
    }
}

// Replaces the original if it is unchanged, otherwise picks a new name beside it. In the second
// case replace is false, so a file that takes the chosen name before the commit makes the call
// fail instead of being overwritten. Both ways the result gets the original's permission bits.
bool EditSession::CopyBack(const CString& encryptedPath, CString& error, bool& savedBeside) {
    savedBeside = !OriginalUnchanged();
    CString target = m_path;
    if (savedBeside) {
        target = Tresora::Security::MakeUniqueFileName(m_path, Tresora::Security::kEncryptedExtension,
                                                       true);
        if (target.empty()) {
            error = "No free name beside " + m_path;
            return false;
        }
    }
    bool ok = false;
    Blocking([&] {
        ok = ReplaceWithEncrypted(encryptedPath, target, m_identity.mode, error, !savedBeside);
    });
    if (ok && savedBeside) m_savedBeside = target;
    return ok;
}

bool EditSession::KeepDecrypted(const CString& plainPath) {
    CString destination = FolderOf(m_path) + "/" + FileNameOf(plainPath);
    CString error;
    bool ok = false;
    Blocking([&] {
        try {
            CFile in(plainPath, CFile::modeRead | CFile::noFollow);
            Tresora::Platform::AtomicFileWriter writer(destination, 0600);
            CopyDescriptor(in.GetHandle(), writer.File());
            // NoReplace keeps a file of the same name that already lies beside the encrypted one;
            // the call then fails and the encrypted file stays.
            writer.Commit(Tresora::Platform::AtomicFileWriter::Mode::NoReplace);
            ok = true;
        } catch (const CFileException& e) {
            error = e.what();
        }
    });
    if (!ok) {
        Fail(error);
        return false;
    }
    // Reached only after the plaintext has been committed to its destination, so the encrypted
    // file is not removed while the work folder has the sole plaintext.
    m_hold.Abort();
    ::unlink(m_path.c_str());
    return true;
}

bool EditSession::Run(CString path, bool launch, bool reencrypt, Platform::Secret password,
                      EditLauncher& launcher) {
    // Set up before the password is stored, so each return below, and an exception too, wipes it.
    const Platform::ScopeGuard clear([this] { m_password.Clear(); });
    m_password = std::move(password);
    m_path = path;
    m_name = FileNameOf(path);
    m_savedBeside.clear();
    DocumentedFiles records(runtimeFolder);

    // Recovery is not offered when another session holds the mutex, because records found then may
    // belong to an edit still in progress.
    if (!m_anotherSession) {
        if (SessionMutex::Acquire(mutexName, records.Folder()) ==
            SessionMutex::Result::AlreadyExists)
            m_anotherSession = true;
        else if (offerRecovery)
            offerRecovery(records);
    }

    if (!launch) return DecryptInPlace();

    CString copyPath;
    CString plainPath;
    if (!OpenCopy(records, copyPath, plainPath)) return false;
    // From here on every way out either leaves the record naming the plaintext or shreds the
    // folder before the record goes.
    CString hint;
    CString decrypted = copyPath;
    if (!DecryptCopy(decrypted, hint)) return Finish(records, false);
    // The record was written with the name OpenCopy expected. If the decryptor put the plaintext
    // elsewhere, the record must follow, or recovery would look for the wrong file.
    if (decrypted != plainPath) records.UpdateCurrentPath(decrypted);
    ::chmod(decrypted.c_str(), 0600);

    launcher.LaunchAndWait(decrypted, m_name);

    if (!reencrypt) {
        if (!KeepDecrypted(decrypted)) {
            m_hold.Abort();
            m_folder.Release();  // the plaintext stays, named by its record
            return false;
        }
        return Finish(records, true);
    }

    return SaveEdited(records, decrypted, hint);
}

// Works on the original path directly, with no hold, work folder or record, so there is nothing to
// undo when it fails.
bool EditSession::DecryptInPlace() {
    CString hint;
    CString inPlace = m_path;
    int code = 0;
    Blocking([&] {
        CFile source;
        Tresora::Security::FileDecryptor decryptor(&source, ObfuscateNames() ? 1 : 0,
                                                   m_password.Str());
        decryptor.progress = m_fileProgress;
        code = decryptor.ProcessFile(inPlace, hint, false, CString());
    });
    if (code == 0) return true;
    Tell(Tresora::Utils::CTresoraResult::getStringResult(code) + "Password hint: " + hint,
         PromptIcon::Error);
    return false;
}

// Each failure undoes what the earlier steps set up, in reverse: the hold first, then the folder.
// Until the record is added the folder has nothing but the encrypted copy, so shredding it without
// a record loses nothing.
bool EditSession::OpenCopy(DocumentedFiles& records, CString& copyPath, CString& plainPath) {
    CString error;
    if (!m_folder.Create(error, records.Folder())) {
        Fail("The file could not be opened for editing: " + error);
        return false;
    }
    bool locked = false;
    if (!Hold(error, locked)) {
        if (locked) {
            ReportAlreadyOpen();
        } else {
            m_folder.Shred();
            Fail("The file could not be opened for editing: " + error);
        }
        return false;
    }
    // Nothing is copied into the runtime folder (often a small RAM disk) that is not an
    // encrypted file or would not fit there with its plaintext.
    if (!CheckBeforeCopy(records.Folder(), error)) {
        m_hold.Abort();
        m_folder.Shred();
        Fail("The file could not be opened for editing: " + error);
        return false;
    }
    copyPath = m_folder.Path() + "/" + m_name;
    if (!CopyHeldFile(copyPath, error)) {
        m_hold.Abort();
        m_folder.Shred();
        Fail("The file could not be opened for editing: " + error);
        return false;
    }
    CString storedName;
    // Reads the stored name from the copy with the password, which lets this step fail before any
    // plaintext is written.
    if (!Tresora::Security::GetOriginalFileName(m_password.Str(), copyPath, storedName)) {
        m_hold.Abort();
        m_folder.Shred();
        Tell(Tresora::Utils::CTresoraResult::getStringResult(-5) + "Password hint: " +
                 Tresora::Security::GetPasswordHint(m_path),
             PromptIcon::Error);
        return false;
    }
    plainPath = m_folder.Path() + "/" + SafeName(storedName, m_name + ".txt");
    // Both path arguments start out as the expected plaintext path. The record has to be in place
    // before DecryptCopy runs, so that a crash during decryption leaves a file that recovery can
    // find.
    if (!records.AddRecord(plainPath, plainPath, m_folder.Path(), m_path, &error)) {
        m_hold.Abort();
        m_folder.Shred();
        Fail("The file could not be opened for editing: " + error);
        return false;
    }
    return true;
}

// A crash between the shredding and the removal leaves a record for a folder that is already gone;
// the opposite order could leave a plaintext that no record names.
bool EditSession::Finish(DocumentedFiles& records, bool result) {
    m_hold.Abort();
    m_folder.Shred();
    records.RemoveRecord();
    return result;
}

bool EditSession::SaveEdited(DocumentedFiles& records, const CString& decrypted,
                             const CString& hint) {
    if (IsBlankFile(decrypted)) {
        PromptAnswer keep = Tell(
            m_name + " was saved blank: its first bytes are all zero.\n\nKeep the previous "
                     "version of " + m_name + "? Choose No to save the blank file.",
            PromptIcon::Question, PromptButtons::YesNo);
        // Only an explicit No saves the blank file. Any other answer keeps the previous version
        // and shreds the blank plaintext.
        if (keep != PromptAnswer::No) return Finish(records, false);
    }

    CString encrypted;
    if (!Reencrypt(decrypted, hint, encrypted)) {
        m_hold.Abort();
        m_folder.Release();  // the edited plaintext stays, named by its record
        return false;
    }
    CString error;
    bool savedBeside = false;
    // On failure the new encrypted file is deleted from the work folder but the edited plaintext
    // is kept, since it may be the one place where the user's changes exist.
    if (!CopyBack(encrypted, error, savedBeside)) {
        ::unlink(encrypted.c_str());
        m_hold.Abort();
        m_folder.Release();  // the edited plaintext stays, named by its record
        Fail(SaveProblemText(m_path) + "\n\n" + error);
        return false;
    }
    if (savedBeside)
        Tell(m_name + " was changed by another program while you edited it. It has been kept as "
                      "it is, and your changes were saved as " + m_savedBeside + ".",
             PromptIcon::Warning);
    return Finish(records, true);
}

}  // namespace Tresora::Operations
