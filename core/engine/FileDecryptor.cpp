/*
 * Restores one encrypted file: the plaintext is decrypted into a staged file, checked, and only
 * then given a name. ProcessFile drives the steps, each of which can end the file with a result
 * code. It opens the source, keys the engine from the trailer's settings, creates the staged
 * output, decrypts and vets the stored name. The output is then either handed to the batch or
 * placed at once. The steps share inherited state: outputPath, nameText, destination and
 * openedStatus, so PrepareOutput must run before SafeOutputName, and the keys must be set before
 * ProcessContents.
 */
#include "core/engine/FileDecryptor.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <new>

#include "core/engine/DurableBatch.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/EngineFileOps.h"
#include "core/engine/OriginalName.h"
#include "platform/GuardedName.h"
#include "platform/PathParts.h"
#include "platform/Prompt.h"

namespace Tresora::Security {

using Tresora::Platform::FileNameOf;
using Tresora::Platform::FolderOf;

namespace {

// OpenSource puts the path directly before this text, hence the leading space.
const char kLockedText[] =
    " is locked for editing by another process or person.\n\nTo continue decrypting this file "
    "you must unlock it then try again.\nWould you like to try and open this file again?\n\n "
    "note: If you choose No then this file will not be decrypted. ";
const char kOtherText[] =
    "\n\nThe file may be in use by another process.\nTo continue decrypting this file you must "
    "unlock it then try again.\nWould you like to try and open this file again?\n\n note: If "
    "you choose No then this file will not be decrypted.";

// Sets err only when the lookup fails, so a caller that started with err at 0 still has 0 when the
// name is taken. lstat makes a dangling link count as taken too.
bool NameExists(const CString& path, int& err) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) return true;
    err = errno;
    return false;
}

}  // namespace

FileDecryptor::FileDecryptor(CFile* source_, int modeValue, const CString& password_)
    : FileCipher(source_, modeValue != 0, password_) {}

// The staged file is created in the folder its final name will be in, so that placing it stays a
// rename within one folder.
int FileDecryptor::PrepareOutput(const CString& path, const CString& destinationFolder) {
    CString folder = FolderOf(path);
    if (toDestination) {
        std::error_code ec;
        std::filesystem::create_directories(destinationFolder, ec);
        if (ec) return ec.value() == ENAMETOOLONG ? -28 : ResultFromErrno(ec.value(), -11);
        // Trailing slashes are dropped, so "/out//" becomes "/out"; the root "/" stays because the
        // loop stops at one character.
        folder = destinationFolder;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    }
    try {
        destination.Create(folder, FileNameOf(path), ".cdf");
    } catch (const CFileException& e) {
        return e.m_cause == CFileException::pathTooLong ? -28 : ResultFromCause(e, -11);
    }
    outputPath = folder;
    return 0;
}

// Tries the second form of the password against the trailer when the first gave no match. The
// keyed cipher is kept with the settings it was made for, so a batch of such files derives the key
// once and not once for each file.
bool FileDecryptor::TryLegacyPassword(const CFileHeader& header) {
    PasswordFormList forms = PasswordForms(password.Str());
    if (forms.size() < 2) return false;
    if (!legacyCipher || !legacySettings.Equals(settings)) {
        legacyCipher.reset();
        legacyKey = Platform::WipedBytes();
        CipherSettings s = settings;
        std::unique_ptr<IKeyBase> derived = factory.CreateKey(s, forms[1], true);
        std::unique_ptr<IBlockCipher> c = factory.CreateCipher(s);
        const int32_t k = s.GetKeyLength();
        // As in SetupKeys, settings that ask for more key bytes than were derived leave no cipher,
        // and the file counts as not matching.
        if (derived && c && k > 0 && size_t(k) <= derived->GetKeySize()) {
            legacyKey.assign(derived->GetKey(), derived->GetKey() + k);
            c->SetKey(legacyKey.data(), uint32_t(k));
            legacyCipher = std::move(c);
            legacySettings = settings;
        }
    }
    if (!legacyCipher) return false;
    Platform::WipedBytes check;
    // The check is the key encrypted under itself, so the right key decrypts it back to that same
    // key.
    header.DecryptKeyCheck(*legacyCipher, check);
    return KeysEqual(check.data(), legacyKey.data(), settings);
}

int FileDecryptor::ProcessContents(CString& hint) {
    CFile& out = OutputFile();
    // This code stands when there is no readable trailer, no usable key or no matching password.
    int result = -5;
    try {
        CFileHeader header;
        const bool haveTrailer = header.Read(*source);
        nameText = header.GetEncryptedName();
        nameRaw = false;
        IBlockCipher* useCipher = cipher.get();
        bool match = false;
        if (haveTrailer && keysUsable) {
            Platform::WipedBytes check;
            header.DecryptKeyCheck(*cipher, check);
            match = KeysEqual(check.data(), key.data(), settings);
            if (!match && TryLegacyPassword(header)) {
                match = true;
                useCipher = legacyCipher.get();
            }
        }
        if (match) {
            InitVector fileIv;
            fileIv.SetFromHex(header.GetIV());
            // A stop request leaves as an exception that is not caught here; ProcessFile discards
            // the output and its SourceCloser closes the source.
            mode->SetProgressItem(progress);
            mode->SetStopCheck(stopCheck);
            const int64_t body = source->GetLength() - header.GetTrailerLength();
            const int64_t size = header.GetOriginalSize();
            const int32_t pad = header.GetPadCount();
            source->SeekToBegin();
            // The change check comes after the decryption, so that it also catches a write made
            // while the body was being read.
            if (body < 0 || body % mode->GetBlockSize() != 0 ||
                !mode->DecryptFile(*useCipher, uint64_t(body), 0, *source, out, fileIv) ||
                SourceChanged()) {
                result = -16;
            } else if (size >= 0 && pad >= 0 && pad <= 16 && size <= body &&
                       out.GetLength() - size == pad) {
                // Cuts the padding off. With an original size of 100 and a pad count of 12, an
                // output of 112 bytes passes, as 112 - 100 = 12, and is cut to 100; a pad count of
                // 11 would give -29.
                if (out.GetLength() != size) out.SetLength(size);
                result = 0;
            } else {
                result = -29;
            }
            // Uses whichever cipher matched, so the name of a file keyed with the second password
            // form is decrypted with that form's key.
            const OriginalName stored = DecryptOriginalName(nameText, *mode, *useCipher, fileIv);
            nameText = stored.bytes;
            nameRaw = stored.raw;
        }
        // Set whether or not the password matched.
        hint = header.GetHint();
    } catch (const std::bad_alloc&) {
        result = -16;
    }
    // From here on the source is known only by its path and openedStatus, which the later removal
    // compares.
    source->Abort();
    ReportStage(Stage::ContentsWritten, &out);
    // Plaintext that itself ends in the trailer tag, such as a file encrypted twice, gives -26,
    // whatever result was reached above.
    if (HasTrailerTagOpen(out)) return -26;
    return result;
}

// Vets the decrypted name before it becomes part of a path; name is changed only on success.
int FileDecryptor::SafeOutputName(CString& name) const {
    CString n = OutputNameOf({name, nameRaw});
    // An embedded NUL would cut the name short once it is passed on as a C string.
    if (n.find('\0') != CString::npos) return -16;
    // Only a file name is honoured: a path is reduced to its last part.
    n = FileNameOf(n);
    if (n.empty() || n == "." || n == "..") return -16;
    // pathconf gives -1 when it fails or there is no limit; NAME_MAX then applies. The limit is
    // compared in bytes.
    long nameMax = ::pathconf(outputPath.c_str(), _PC_NAME_MAX);
    if (nameMax <= 0) nameMax = NAME_MAX;
    if (n.size() > size_t(nameMax)) return -28;
    name = n;
    return 0;
}

// Gives the staged output its name: 0 under finalPath, -14 under a numbered one. It first commits
// without replacing, so a file that appears after the lookup is not overwritten unless overwrite
// is set.
int FileDecryptor::MoveIntoPlace(const CString& finalPath, CString& placedPath, bool overwrite) {
    int err = 0;
    if (!NameExists(finalPath, err)) {
        if (err == ENAMETOOLONG) return -28;
        err = destination.Commit(finalPath, false);
        if (err == 0) {
            placedPath = finalPath;
            return 0;
        }
        if (err == ENAMETOOLONG) return -28;
    }
    // Here 0 means the lookup found the name taken, and EEXIST that it was taken between the
    // lookup and the commit.
    if (err == 0 || err == EEXIST) {
        if (overwrite) {
            err = destination.Commit(finalPath, true);
            if (err != 0) throw CFileException(CFileException::CauseFromErrno(err), err, finalPath);
            placedPath = finalPath;
            return 0;
        }
        if (failIfExists) return -8;
        const CString ext = Tresora::Platform::ExtensionOf(finalPath);
        // Another process may take the numbered name before the commit; EEXIST then asks for a new
        // one, while any other error ends the attempts.
        for (int attempt = 0; attempt < 100; ++attempt) {
            CString numbered = MakeUniqueFileName(finalPath, ext, true);
            if (numbered.empty()) break;
            err = destination.Commit(numbered, false);
            if (err == 0) {
                placedPath = numbered;
                return -14;
            }
            if (err != EEXIST) break;
        }
    }
    Platform::ShowPrompt("Unable to write to file " + finalPath +
                             " please make sure this file is not opened in another process or "
                             "delete this file then try again",
                         "Tresora 2", Platform::PromptIcon::Error, Platform::PromptButtons::Ok);
    return -11;
}

// Returns 0 or -14 with path changed to the output's name; with any other result path keeps the
// source's name.
int FileDecryptor::ProcessFile(CString& path, CString& hint, bool overwrite,
                               const CString& destinationFolder) {
    // Reset first, so that an early return does not leave the index of the previous file.
    heldIndex = SIZE_MAX;
    const CString sourcePath = path;
    if (!GetFileStatus(sourcePath, sourceStatus))
        return errno == ENAMETOOLONG ? -28 : errno == EACCES ? -17 : -10;
    int r = ResultFromAttributes(sourceStatus);
    ModeGuard readOnly;
    bool wasReadOnly = false;
    if (r == 8) {
        // The source is opened for reading and writing, which needs the write bit. This comes
        // before OpenSource because it alters the change time, which SourceChanged would otherwise
        // take for an edit.
        if (!SetReadOnly(sourcePath, sourceStatus.mode, false))
            throw CFileException(CFileException::CauseFromErrno(errno), errno, sourcePath);
        readOnly.Arm(sourcePath, sourceStatus.mode);
        wasReadOnly = true;
        r = 0;
    }
    const CString folder = FolderOf(sourcePath);
    // Read before the staged file is created, since that alters the folder's modification time.
    GetFileTimes(folder, folderTimes);
    if (r != 0) return r;

    r = OpenSource(sourcePath, kLockedText, kOtherText);
    if (r != 0) return r;
    SourceCloser closer(*source);
    ReportStage(Stage::SourceOpened, nullptr);
    if (!SourceHasTrailerTag()) return -4;
    CipherSettings fileSettings = ReadCipherSettings(*source);
    if (fileSettings.GetVersion() > CipherSettings::kCurrentVersion) return -21;
    // Files with equal settings reuse the derived key; a null mode means nothing has been keyed
    // yet.
    if (!mode || !fileSettings.Equals(settings)) SetupKeys(fileSettings);

    r = PrepareOutput(sourcePath, destinationFolder);
    if (r != 0) return r;
    ReportStage(Stage::OutputCreated, &destination.File());

    int c;
    try {
        c = ProcessContents(hint);
    } catch (const CFileException& e) {
        c = ResultFromCause(e, -16);
    } catch (...) {
        destination.Discard(true);
        throw;
    }
    CString name = nameText;
    if (c == 0) c = SafeOutputName(name);
    if (c != 0) {
        // No partial or refused plaintext stays behind.
        destination.Discard(true);
        return c;
    }
    nameText = name;
    // Done before placing, so the file does not appear under its final name with other
    // permissions. sourceStatus predates the cleared read-only state, so in place a 0444 source
    // gives a 0444 output.
    ApplySourceStatus(destination.File(), sourceStatus, wasReadOnly);
    const CString finalPath = outputPath + (outputPath == "/" ? "" : "/") + name;
    int taken = 0;
    const bool exists = NameExists(finalPath, taken);
    // A name taken by another file gets a numbered one, as below; one that cannot be looked
    // at, or that must not be numbered, goes the single-file way with its own answer.
    const CString numbered = exists && !failIfExists
                                 ? MakeUniqueFileName(finalPath, Tresora::Platform::ExtensionOf(finalPath), true)
                                 : CString();
    // Only a name known to be free (ENOENT) or a numbered substitute is held; overwriting is left
    // to the direct way.
    if (durableBatch && !overwrite && (exists ? !numbered.empty() : taken == ENOENT)) {
        HoldInBatch(sourcePath, folder, exists ? numbered : finalPath, finalPath);
        // On return the guard makes a read-only source read-only again; the batch can still delete
        // it, as unlinking depends on the folder's permissions.
        path = exists ? numbered : finalPath;
        return exists ? -14 : 0;
    }
    return PlaceAndRemoveSource(sourcePath, folder, finalPath, overwrite, readOnly, path);
}

void FileDecryptor::HoldInBatch(const CString& sourcePath, const CString& folder,
                                const CString& target, const CString& finalPath) {
    // Placed with the rest of the batch, after one sync for them all; in place the
    // encrypted file goes only then, and the folder gets its times back.
    const struct stat opened = openedStatus;
    // Copied because the next ProcessFile overwrites these members before the batch runs the
    // callback. The callback also keeps this, so the engine must outlive the placing.
    const FileTimes times = folderTimes;
    const bool removeSource = !toDestination;
    DurableBatch* batch = durableBatch;
    // The new name is numbered from finalPath, not from target, which may already carry a number.
    heldIndex = durableBatch->Hold(
        destination, target, false,
        [finalPath] {
            return MakeUniqueFileName(finalPath, Tresora::Platform::ExtensionOf(finalPath), true);
        },
        [this, batch, removeSource, sourcePath, opened, folder, times] {
            ReportStage(Stage::OutputInPlace, nullptr);
            if (removeSource) {
                // Held open past its deletion, so that the batch frees the blocks of all
                // its encrypted files together. Deleted only while its name still holds the
                // file that was read: a newer one saved there meanwhile stays.
                int fd = ::open(sourcePath.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
                if (Platform::RemoveIfAccepted(sourcePath, Platform::IsFile(opened.st_dev, opened.st_ino)) == 0)
                    ReportStage(Stage::SourceRemoved, nullptr);
                batch->CloseLater(fd);
            }
            SetFolderTimesLast(*batch, folder, times);
        });
}

// Places the output at once and, in place, removes the source only after that has succeeded.
int FileDecryptor::PlaceAndRemoveSource(const CString& sourcePath, const CString& folder,
                                        const CString& finalPath, bool overwrite,
                                        ModeGuard& readOnly, CString& path) {
    CString placed;
    int m;
    try {
        m = MoveIntoPlace(finalPath, placed, overwrite);
    } catch (...) {
        destination.Discard(true);
        throw;
    }
    if (m != 0 && m != -14) {
        destination.Discard(true);
        // Other failures become 99; MoveIntoPlace has already told the user about them.
        return m == -8 || m == -28 ? m : 99;
    }
    path = placed;
    ReportStage(Stage::OutputInPlace, nullptr);
    if (!toDestination) {
        // Remove the encrypted file, unless its name now holds another file (the decrypted
        // one replaced it, or a newer one was saved there meanwhile).
        const int err = Platform::RemoveIfAccepted(sourcePath, Platform::IsFile(openedStatus.st_dev, openedStatus.st_ino));
        // ESTALE means the name now holds another file, which stays. Any other error is thrown
        // with the output already in place, so both files remain.
        if (err != 0 && err != ESTALE) throw CFileException(CFileException::CauseFromErrno(err), err, sourcePath);
        if (err == 0) {
            EngineFileOps::SyncFolder(folder);
            ReportStage(Stage::SourceRemoved, nullptr);
        }
        // Otherwise the guard would put the old mode on whatever file now has the source's name,
        // such as the decrypted one.
        readOnly.Disarm();
    }
    // Last, because placing and removing files both alter the folder's modification time.
    SetFileTimes(folder, folderTimes);
    return m;
}

}  // namespace Tresora::Security
