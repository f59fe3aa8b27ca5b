/*
 * Chooses the folder of the notes store and carries the store file to a new one. Both entry points
 * check their input first and write "noteloc" last, so a refusal leaves the setting as it was. A
 * move tries an exclusive rename and falls back to copying and unlinking; a copy goes through an
 * atomic writer. Neither replaces a file already at the destination.
 */
#include "app/notes/NotesLocation.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/EngineFileOps.h"
#include "core/settings/RegistrySettings.h"
#include "platform/AtomicFile.h"
#include "platform/PathParts.h"

namespace Tresora {

namespace {

using Platform::PromptIcon;

const char kInvalidFolder[] = "Invalid destination folder";
const char kChooseFile[] =
    "Please choos a valid Tresora 2 secure notes file (T2_SecureNote.t2n.t2p)";
const char kInvalidFile[] = "Invalid Secure Notes file";
const char kSameFolder[] = "Please enter a new location for your Secure Notes file";
const char kCouldNotMove[] = "Could not move Notes file to new folder";
const char kCouldNotCopy[] = "Could not copy Notes file to new folder";

// Compares device and inode when the texts differ, so a link to the folder or another spelling
// such as "/a/../a/" counts as the same. A folder that cannot be examined counts as different.
bool SameFolder(const CString& a, const CString& b) {
    if (a == b) return true;
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Copies the store file to a destination that must not exist: whole or not at all.
bool CopyStoreFile(const CString& source, const CString& destination) {
    CFile in;
    CFileException error(CFileException::none, 0, source);
    if (!Security::EngineFileOps::OpenForReading(source, in, &error)) return false;
    // The handle is examined, not the path, so the mode given to the copy belongs to the file
    // being read.
    struct stat st;
    if (::fstat(in.GetHandle(), &st) != 0) return false;
    // Checked first so that nothing is written for a name that is taken; the commit refuses
    // a name taken meanwhile.
    if (::access(destination.c_str(), F_OK) == 0 || errno != ENOENT) return false;
    try {
        Platform::AtomicFileWriter writer(destination, st.st_mode & 07777);
        char buffer[65536];
        for (size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) writer.File().Write(buffer, n);
        // A failed read, write or commit throws CFileException, which the caller sees as a plain
        // false.
        writer.Commit(Platform::AtomicFileWriter::Mode::NoReplace);
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

bool MoveStoreFile(const CString& source, const CString& destination) {
    struct stat st;
    // lstat does not follow links, so a symbolic link in the store's place is refused rather than
    // moved.
    if (::lstat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) ==
        0) {
        // A rename changes two folders, and both are synced so that it lasts through a crash.
        Security::EngineFileOps::SyncFolder(Tresora::Platform::FolderOf(destination));
        Security::EngineFileOps::SyncFolder(Tresora::Platform::FolderOf(source));
        return true;
    }
    // Another file system (or one without an exclusive rename): a whole copy first, then the
    // old file goes.
    if (errno != EXDEV && errno != EINVAL) return false;
    if (!CopyStoreFile(source, destination)) return false;
    ::unlink(source.c_str());
    Security::EngineFileOps::SyncFolder(Tresora::Platform::FolderOf(source));
    return true;
}

}  // namespace

CString WithFinalSlash(const CString& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

bool IsDirectory(const CString& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

NotesLocationError AcceptNotesLocation(NotesLocationMode mode, const CString& accountFolder,
                                       const CString& folderText, const CString& fileText) {
    CString folder;
    switch (mode) {
        case NotesLocationMode::DefaultFolder:
            folder = WithFinalSlash(accountFolder);
            break;
        case NotesLocationMode::CustomFolder:
            if (!IsDirectory(folderText)) return {kInvalidFolder, PromptIcon::Error};
            folder = WithFinalSlash(folderText);
            break;
        // The chosen file must exist, carry the store's exact file name and have the trailer tag.
        // The name matters because only the folder is kept, and the store's path is later built
        // from it.
        case NotesLocationMode::ExistingFile: {
            struct stat st;
            if (fileText.empty() || ::stat(fileText.c_str(), &st) != 0)
                return {kChooseFile, PromptIcon::Exclamation};
            if (Tresora::Platform::FileNameOf(fileText) != EncryptedNotesFileName ||
                !Security::HasTrailerTag(fileText))
                return {kInvalidFile, PromptIcon::Exclamation};
            // Keeps the text through the last slash: "/home/a/" from a file directly in that
            // folder. A bare file name has no slash, so npos + 1 wraps to 0, the result is empty,
            // and the current folder is used.
            folder = fileText.substr(0, fileText.find_last_of('/') + 1);
            if (folder.empty()) folder = "./";
            break;
        }
    }
    RegistrySettings::Instance().noteloc = folder;
    return {};
}

NotesLocationError MoveNotesStore(SecureNotesStore& store, const CString& folderText, bool move) {
    const CString newFolder = WithFinalSlash(folderText);
    const CString oldFolder = RegistrySettings::Instance().GetNoteLocation();
    // Tested before the file is touched, because the store would otherwise be its own destination
    // and the user would get the less helpful move or copy message.
    if (oldFolder != "-" && SameFolder(oldFolder, newFolder)) return {kSameFolder, PromptIcon::Error};
    if (!IsDirectory(newFolder)) return {kInvalidFolder, PromptIcon::Error};
    const char* failure = move ? kCouldNotMove : kCouldNotCopy;
    // With "-" there is no folder to build a source path from, so the step fails once the new
    // folder has been checked.
    if (oldFolder == "-") return {failure, PromptIcon::Error};
    const CString source = oldFolder + EncryptedNotesFileName;
    const CString destination = newFolder + EncryptedNotesFileName;
    if (!(move ? MoveStoreFile(source, destination) : CopyStoreFile(source, destination)))
        return {failure, PromptIcon::Error};
    // Set only after the file has arrived, and before the store is reset and opened again at its
    // new place.
    RegistrySettings::Instance().noteloc = newFolder;
    store.Reset();
    store.Open();
    return {};
}

}  // namespace Tresora
