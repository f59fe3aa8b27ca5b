#include "core/engine/FileEncryptor.h"

#include <errno.h>

#include <filesystem>

#include "core/engine/CFileHeader.h"
#include "core/engine/DurableBatch.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/EngineFileOps.h"
#include "core/settings/RegistrySettings.h"
#include "core/engine/OriginalName.h"
#include "platform/PathParts.h"

namespace Tresora::Security {

using Tresora::Platform::FileNameOf;
using Tresora::Platform::FolderOf;

namespace {

const char kLockedText[] =
    " is locked for editing by another process or person.\n\nTo continue encrypting this file "
    "you must unlock it then try again.\nWould you like to try and open this file again?\n\n "
    "note: If you choose No then this file will not be encrypted. ";
const char kOtherText[] =
    "\nThe file may be in use by another process.\n\nTo continue encrypting this file you must "
    "unlock it then try again.\nWould you like to try and open this file again?\n\n note: If "
    "you choose No then this file will not be encrypted.";

// The logon's account file, which is re-encrypted over its previous encrypted copy.
const char kAccountFileName[] = "T2PID0x1001.dat";

CString JoinPath(const CString& folder, const CString& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

FileEncryptor::FileEncryptor(CFile* source_, bool obfuscateNames_, const CString& password_,
                             const CipherSettings& settings_)
    : FileCipher(source_, obfuscateNames_, password_) {
    SetupKeys(settings_);
    hideExtensions = (unsigned long)RegistrySettings::Instance().HideExtensions != 0;
}

FileEncryptor::~FileEncryptor() = default;

CString FileEncryptor::ChooseOutputName(const CString& base, bool& replace) {
    replace = false;
    if (obfuscateNames) return MakeObfuscatedName(base, nameText, settings, hideExtensions);
    if (hideExtensions) return MakeUniqueFileName(base, kEncryptedExtension, true);
    if (FileNameOf(base) == kAccountFileName) {
        replace = true;
        return base + kEncryptedExtension;
    }
    return MakeUniqueFileName(base, kEncryptedExtension, false);
}

int FileEncryptor::PlaceOutput(const CString& base, CString& finalName, bool replace) {
    // The name was free when it was chosen; if another file took it meanwhile, choose again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int err = destination.Commit(finalName, replace);
        if (err != EEXIST || replace) return err;
        finalName = ChooseOutputName(base, replace);
        if (finalName.empty()) break;
    }
    return EEXIST;
}

int FileEncryptor::ProcessFile(CString& path, CString& hint, bool /*overwrite*/,
                               const CString& destinationFolder) {
    // A longer hint would not fit the reader's buffer (nor, with a long name, the four-digit
    // trailer length).
    heldIndex = SIZE_MAX;
    if (hint.size() > CFileHeader::kMaxHintBytes) return -15;
    const CString sourcePath = path;
    if (!GetFileStatus(sourcePath, sourceStatus)) return errno == EACCES ? -17 : -10;
    int r = ResultFromAttributes(sourceStatus);
    ModeGuard readOnly;
    if (r == 8) {
        if (!SetReadOnly(sourcePath, sourceStatus.mode, false)) return -12;
        readOnly.Arm(sourcePath, sourceStatus.mode);
        r = 0;
    }
    if (r != 0) return r;
    const CString folder = FolderOf(sourcePath);
    GetFileTimes(folder, folderTimes);

    r = OpenSource(sourcePath, kLockedText, kOtherText);
    if (r != 0) return r;
    SourceCloser closer(*source);
    ReportStage(Stage::SourceOpened, nullptr);
    // Read where it stands: the source is read from its start next.
    if (HasTrailerTagAt(*source, openedStatus.st_size)) return -3;

    CString base = sourcePath;
    if (toDestination) {
        std::error_code ec;
        std::filesystem::create_directories(destinationFolder, ec);
        if (ec) return ResultFromErrno(ec.value(), -11);
        base = JoinPath(destinationFolder, FileNameOf(sourcePath));
    }
    bool replace = false;
    CString finalName = ChooseOutputName(base, replace);
    if (finalName.empty()) return -11;
    try {
        // A stand-in named after the original would give away what a made-up name hides.
        destination.Create(FolderOf(finalName), FileNameOf(obfuscateNames ? finalName : base),
                           ".tmp");
    } catch (const CFileException& e) {
        return ResultFromCause(e, -11);
    }
    ReportStage(Stage::OutputCreated, &destination.File());

    int c;
    try {
        c = ProcessContents(hint);
    } catch (const CFileException& e) {
        c = ResultFromCause(e, -15);
    } catch (...) {
        destination.Discard(false);
        throw;
    }
    if (c != 0) {
        destination.Discard(false);
        return c == -25 ? -15 : c;
    }
    ApplySourceStatus(destination.File(), sourceStatus, false);
    if (durableBatch) {
        // Placed with the rest of the batch, after one sync for them all; the folder gets its
        // times back once the output is in it.
        const FileTimes times = folderTimes;
        DurableBatch* batch = durableBatch;
        heldIndex = durableBatch->Hold(
            destination, finalName, replace,
            [this, base] {
                bool again = false;
                return ChooseOutputName(base, again);
            },
            [this, batch, folder, times] {
                ReportStage(Stage::OutputInPlace, nullptr);
                SetFolderTimesLast(*batch, folder, times);
            });
        path = finalName;
        outputPath = finalName;
        return 0;
    }
    int err = PlaceOutput(base, finalName, replace);
    if (err != 0) {
        destination.Discard(false);
        return err == EEXIST || err == ENAMETOOLONG ? -11 : ResultFromErrno(err, -15);
    }
    path = finalName;
    outputPath = finalName;
    ReportStage(Stage::OutputInPlace, nullptr);
    SetFileTimes(folder, folderTimes);
    return 0;  // the plaintext gets its read-only mode back as readOnly goes
}

int FileEncryptor::ProcessContents(CString& hint) {
    if (!keysUsable) {
        source->Abort();
        return -15;
    }
    iv.Generate();
    // The source was just opened and nothing has moved its position. Its length as opened: had
    // it changed since, SourceChanged below tells.
    const int64_t length = openedStatus.st_size;
    const int32_t pad = length % 16 ? int32_t(16 - length % 16) : 0;
    mode->SetProgressItem(progress);
    mode->SetStopCheck(stopCheck);
    CFile& out = OutputFile();
    int result = 0;
    int64_t written = 0;
    if (!mode->EncryptFile(*cipher, uint64_t(length), pad, *source, out, iv) || SourceChanged() ||
        out.GetLength() != length + pad) {
        // The source ended early, grew or was written meanwhile: its ciphertext is not a
        // faithful copy, so the plaintext must not be given up.
        result = -15;
    } else {
        CString name =
            EncryptOriginalName(OriginalNameOf(FileNameOf(source->GetFilePath())), *mode, *cipher, iv);
        CFileHeader header(hint, keyCheck.data(), name, length, pad, settings.GetVersion(),
                           settings.GetCipherId(), settings.GetHashId(), settings.GetKeyLength(),
                           iv.GetHex());
        CString text = BytesToHex(keyCheck.data(), keyCheck.size()) + header.BuildTrailer();
        if (text.size() > size_t(CFileHeader::kMaxTrailerLength)) result = -15;
        else out.Write(text.data(), text.size());
        written = length + pad + int64_t(text.size());
    }
    source->Abort();
    ReportStage(Stage::ContentsWritten, &out);
    if (result == 0 && !HasTrailerTagAt(out, written)) result = -25;
    return result;
}

}  // namespace Tresora::Security
