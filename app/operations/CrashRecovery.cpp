/*
 * Works through leftover plaintext records by index, deleting each plaintext directly, after
 * copying it elsewhere, or after encrypting it back into its original file. Each route checks that
 * the plaintext really lies in the record's work folder before reading or shredding it, and shreds
 * only once the copy or the encrypted file is in place. The outcome is kept in the record's fixed
 * flag, in the vector the caller owns. Apply runs last: it reads those flags, shreds the work
 * folders and drops the records from the file.
 */
#include "app/operations/CrashRecovery.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/operations/EditSession.h"
#include "app/operations/EditWorkFolder.h"
#include "core/engine/CFileHeader.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileEncryptor.h"
#include "core/settings/CipherSettings.h"
#include "core/settings/RegistrySettings.h"
#include "core/shred/CSecureDelete.h"
#include "core/util/TresoraResult.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/PathParts.h"

namespace Tresora::Operations {
namespace {
using Platform::FileNameOf;

// lstat does not follow links, so a dangling link still counts as present.
bool Exists(const CString& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Empty when the path cannot be resolved, which InWorkFolder treats as a refusal.
CString RealPath(const CString& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    CString out = real ? real : "";
    ::free(real);
    return out;
}

// A record names its plaintext, but the file is only trusted so far: recovery acts on it only
// when it is a regular file (no link) whose real path lies inside the record's work folder.
bool InWorkFolder(const DocumentedFile& r) {
    if (!EditWorkFolder::IsWorkFolderName(r.directory)) return false;
    struct stat st {};
    if (::lstat(r.child.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    CString folder = RealPath(r.directory), child = RealPath(r.child);
    // The slash is part of the comparison, so a sibling sharing the prefix is refused: for folder
    // "/r/a" the first 5 characters of child must be "/r/a/", which "/r/a/x" meets and "/r/ab/x"
    // does not.
    return !folder.empty() && !child.empty() && child.compare(0, folder.size() + 1, folder + "/") == 0;
}

CString NotInWorkFolderText(const DocumentedFile& r) {
    return r.child + " is not a file of its work folder " + r.directory + ". It was left alone.";
}

// Shreds the record's plaintext when there is one; false when it is still there or is not
// the record's to shred.
bool ShredIfPresent(const DocumentedFile& r) {
    // A plaintext that is already gone counts as success, so repeating a fix does no harm.
    if (!Exists(r.child)) return true;
    if (!InWorkFolder(r)) return false;
    CSecureDelete shredder;
    return shredder.DeleteFileSecurely(r.child);
}

}  // namespace

bool CrashRecovery::Fix(size_t index, CString* message) {
    DocumentedFile& r = m_records.at(index);
    r.fixed = ShredIfPresent(r);
    // Only a refused path gets a message; when the shredding itself fails, message stays as the
    // caller passed it.
    if (!r.fixed && message && Exists(r.child) && !InWorkFolder(r)) *message = NotInWorkFolderText(r);
    return r.fixed;
}

bool CrashRecovery::IsGone(size_t index, CString& message) const {
    const DocumentedFile& r = m_records.at(index);
    if (Exists(r.child)) return false;
    message = "Cannot backup " + FileNameOf(r.child) + ". The file has been deleted!";
    return true;
}

CrashRecovery::BackupResult CrashRecovery::Backup(size_t index, const CString& destination,
                                                  CString& message) {
    DocumentedFile& r = m_records.at(index);
    // Nothing is left to save or shred here, so the result is Fixed although message is set.
    if (IsGone(index, message)) {
        r.fixed = true;
        return BackupResult::Fixed;
    }
    if (!InWorkFolder(r)) {
        message = NotInWorkFolderText(r);
        return BackupResult::SaveFailed;
    }
    try {
        CFile in(r.child, CFile::modeRead | CFile::noFollow);
        Tresora::Platform::AtomicFileWriter writer(destination, 0600);
        char buf[65536];
        for (size_t n; (n = in.Read(buf, sizeof buf)) > 0;) writer.File().Write(buf, n);
        // The destination gets its name only at this commit, and an existing file there makes it
        // fail; the plaintext is still untouched then.
        writer.Commit(Tresora::Platform::AtomicFileWriter::Mode::NoReplace);
    } catch (const CFileException&) {
        message = "Unable to save to " + destination;
        return BackupResult::SaveFailed;
    }
    // The copy is already saved at this point, so NotFixed means only that the plaintext could not
    // be shredded.
    r.fixed = ShredIfPresent(r);
    return r.fixed ? BackupResult::Fixed : BackupResult::NotFixed;
}

bool CrashRecovery::Reencrypt(size_t index, const CString& password, CString& message) {
    DocumentedFile& r = m_records.at(index);
    if (r.original.empty()) return false;
    if (!InWorkFolder(r)) {
        message = NotInWorkFolderText(r);
        return false;
    }
    CString name;
    if (!Tresora::Security::GetOriginalFileName(password, r.original, name)) {
        // On failure name carries the reason instead of a file name, and this exact text tells a
        // wrong password from a file that cannot be opened.
        message = name == "Incorrect Password!"
                      ? Tresora::Utils::CTresoraResult::getStringResult(-5) + "Password hint: " +
                            Tresora::Security::GetPasswordHint(r.original)
                      : "Cannot open " + r.original;
        return false;
    }
    // Stays open until the method returns, so the exclusive hold spans the encryption and the
    // replacement.
    CFile hold;
    CFileException fe(CFileException::none, 0, r.original);
    if (!hold.Open(r.original, CFile::modeRead | CFile::shareExclusive | CFile::noFollow, &fe)) {
        message = fe.m_cause == CFileException::sharingViolation
                      ? FileNameOf(r.original) +
                            " is already open for editing by another program and cannot be edited."
                      : CString(fe.what());
        return false;
    }
    struct stat st {};
    ::fstat(hold.GetHandle(), &st);
    // Stays empty when the header cannot be read; the encryption then goes ahead without a hint.
    CString hint;
    {
        Tresora::Security::CFileHeader header;
        CFile headerFile(r.original, CFile::modeRead | CFile::noFollow);
        if (header.Read(headerFile)) hint = header.GetHint();
    }
    Tresora::Security::CipherSettings settings;
    settings.LoadDefaults();
    CFile source;
    Tresora::Security::FileEncryptor encryptor(
        &source, static_cast<unsigned long>(RegistrySettings::Instance().Obfuscate) != 0, password,
        settings);
    // Goes in as the plaintext's path; after a successful run it is used as the path of the
    // encrypted result.
    CString encrypted = r.child;
    int code = encryptor.ProcessFile(encrypted, hint, false, CString());
    if (code != 0) {
        message = "Tresora 2 Professional was unable to re-encrypt " + r.child +
                  " due to the following reason: " +
                  Tresora::Utils::CTresoraResult::getStringResult(code);
        return false;
    }
    CString error;
    // The permission bits read from the held file are passed on, so a file with mode 0640 is
    // replaced with 0640 requested.
    bool placed = ReplaceWithEncrypted(encrypted, r.original, st.st_mode & 07777, error);
    ::unlink(encrypted.c_str());
    if (!placed) {
        message = EditSession::SaveProblemText(r.original) + "\n\n" + error;
        return false;
    }
    // Reached only after the replacement succeeded; every earlier return leaves the plaintext in
    // place for another try.
    r.fixed = ShredIfPresent(r);
    return r.fixed;
}

void CrashRecovery::Apply(DocumentedFiles& file, const std::vector<DocumentedFile>& records) {
    std::vector<CString> done;
    for (const DocumentedFile& r : records) {
        if (!r.fixed) continue;
        // The folder goes first: a record without its folder is dropped at the next reading.
        if (EditWorkFolder::IsWorkFolderName(r.directory)) ShredFolderTree(r.directory);
        done.push_back(r.directory);
    }
    // With nothing fixed, the records file is neither locked nor read.
    if (!done.empty()) file.RemoveRecords(done);
}

}  // namespace Tresora::Operations
