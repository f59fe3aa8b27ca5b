#include "core/engine/FileRekeyer.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#include "core/engine/CFileHeader.h"
#include "core/engine/DurableBatch.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/EngineFileOps.h"
#include "core/engine/OriginalName.h"
#include "platform/CString.h"
#include "platform/GuardedName.h"
#include "platform/PathParts.h"

namespace Tresora::Security {

using Tresora::Platform::FileNameOf;
using Tresora::Platform::FolderOf;

namespace {

const char kLockedText[] =
    " is locked for editing by another process or person.\n\nTo continue changing the password "
    "of this file you must unlock it then try again.\nWould you like to try and open this file "
    "again?\n\n note: If you choose No then the password of this file will not be changed. ";
const char kOtherText[] =
    "\n\nThe file may be in use by another process.\nTo continue changing the password of this "
    "file you must unlock it then try again.\nWould you like to try and open this file "
    "again?\n\n note: If you choose No then the password of this file will not be changed.";

const char kReplacedText[] = "The file was replaced after it was listed; it was left as it is.";
const char kHardLinksText[] =
    "The file has other names (hard links), which would keep the old password; it was left as it is.";

}  // namespace

// One password's cipher, key and key check for one set of cipher settings.
class FileRekeyer::Keys : public FileCipher {
public:
    Keys(const CString& password, const CipherSettings& s) : FileCipher(nullptr, false, password) {
        SetupKeys(s);
    }
    int ProcessFile(CString&, CString&, bool, const CString&) override { return -1; }
    int ProcessContents(CString&) override { return -1; }

    bool Usable() const { return keysUsable; }
    bool Opens(const CFileHeader& header) {
        if (!keysUsable) return false;
        Platform::WipedBytes check;
        header.DecryptKeyCheck(*cipher, check);
        return KeysEqual(check.data(), key.data(), settings);
    }
    IBlockCipher& Cipher() { return *cipher; }
    ICipherMode& Mode() { return *mode; }
    const std::vector<unsigned char>& KeyCheck() const { return keyCheck; }
    const CipherSettings& Settings() const { return settings; }
};

FileRekeyer::FileRekeyer(const CString& oldPassword, const CString& newPassword,
                         const CString& newHint, const CipherSettings& newSettings)
    : FileCipher(&m_source, false, oldPassword),
      m_newHint(newHint),
      m_new(std::make_unique<Keys>(newPassword, newSettings)) {}

FileRekeyer::~FileRekeyer() = default;

int FileRekeyer::ProcessFile(CString& path, CString&, bool, const CString&) { return Rekey(path); }

void FileRekeyer::SetNaming(bool obfuscate, bool hideExtensions) {
    m_rename = true;
    obfuscateNames = obfuscate;
    m_hideExtensions = hideExtensions;
}

void FileRekeyer::ExpectFile(unsigned long long device, unsigned long long inode) {
    m_expected.emplace(device, inode);
}

int FileRekeyer::PlaceOutput(CString& path) {
    // The new file replaces the old one only while the name still holds the file that was
    // read: one put there meanwhile (a save, a swap) is not lost. The two swap names in one
    // step and the one that came out is looked at (Platform::ReplaceIfAccepted).
    const Platform::NameCheck theFileRead = Platform::IsFile(dev_t(m_openedDevice), ino_t(m_openedInode));
    auto replace = [&](const CString& name) {
        const int err = destination.Commit(name, true, theFileRead);
        if (err == ESTALE) m_refusal = kReplacedText;
        return err;
    };
    // A name from the file itself: only its last part counts, and a name that is none keeps
    // the path.
    const CString original = FileNameOf(m_originalName);
    if (!m_rename || original.empty() || original == "." || original == "..") {
        const int err = replace(path);
        return err ? ResultFromErrno(err, -15) : 0;
    }
    const CString folder = FolderOf(path);
    const CString base = folder + (folder.ends_with('/') ? "" : "/") + original;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const CString name = NewName(base, path);
        if (name.empty()) return -11;
        const bool same = name == path;
        const int err = same ? replace(name) : destination.Commit(name, false);
        if (err == EEXIST && !same) continue;  // taken meanwhile: choose again
        if (err) return err == ENAMETOOLONG ? -11 : ResultFromErrno(err, -15);
        if (same) return 0;
        // Both files are on the disk under their names; the old one goes only if it is
        // still the file that was read.
        int removed = 0;
        try {
            ReportStage(Stage::OutputLinked, nullptr);
            const int err = Platform::RemoveIfAccepted(path, theFileRead);
            if (err != 0 && err != ESTALE) removed = ResultFromErrno(err, -15);
        } catch (const CFileException& e) {
            removed = ResultFromCause(e, -15);
        }
        if (removed != 0) {
            // The old file stays as it was; its copy under the new password goes.
            ::unlink(name.c_str());
            EngineFileOps::SyncFolder(folder);
            return removed;
        }
        EngineFileOps::SyncFolder(folder);
        path = name;
        return 0;
    }
    return -11;
}

CString FileRekeyer::NewName(const CString& base, const CString& path) {
    CString part;
    return obfuscateNames ? MakeObfuscatedName(base, part, m_new->Settings(), m_hideExtensions)
                          : MakeUniqueFileName(base, kEncryptedExtension, m_hideExtensions, path);
}

int FileRekeyer::HoldOutput(const CString& path) {
    auto result = std::make_shared<HeldResult>();
    const CString original = FileNameOf(m_originalName);
    const CString folder = FolderOf(path);
    const FileTimes times = folderTimes;
    const unsigned long long device = m_openedDevice, inode = m_openedInode;
    CString base;
    result->name = path;
    if (m_rename && !original.empty() && original != "." && original != "..") {
        base = folder + (folder.ends_with('/') ? "" : "/") + original;
        result->name = NewName(base, path);
        if (result->name.empty()) return -11;
    }
    const bool same = result->name == path;
    std::function<CString()> chooseAgain;
    if (!same)
        chooseAgain = [this, base, path, result] { return result->name = NewName(base, path); };
    // The new file takes its name, and the folder gets its times back; under another name,
    // the old file goes then, while its name still holds it (both stay otherwise).
    DurableBatch* batch = durableBatch;
    auto placed = [this, batch, same, path, folder, times, device, inode, result] {
        if (!same) {
            ReportStage(Stage::OutputLinked, nullptr);
            const int err = Platform::RemoveIfAccepted(path, Platform::IsFile(dev_t(device), ino_t(inode)));
            if (err != 0 && err != ESTALE) {
                // The old file stays as it was; its copy under the new password goes.
                result->code = ResultFromErrno(err, -15);
                ::unlink(result->name.c_str());
            }
        }
        ReportStage(Stage::OutputInPlace, nullptr);
        SetFolderTimesLast(*batch, folder, times);
    };
    // Over the old name only while it holds the file that was read, under no other name: one
    // put there meanwhile (a save, a swap) is not lost, nor does a second name keep the old
    // password unseen. The two swap names in one step and the one that came out is looked at
    // (DurableBatch::Hold); a name that holds nothing any more is refused as replaced.
    Platform::NameCheck mayReplace;
    if (same) {
        result->code = -15;
        result->reason = kReplacedText;
        mayReplace = [device, inode, result](const struct stat& found) {
            if (found.st_dev != dev_t(device) || found.st_ino != ino_t(inode)) return false;
            if (found.st_nlink > 1) {
                result->reason = kHardLinksText;
                return false;
            }
            result->code = 0;
            result->reason.clear();
            return true;
        };
    }
    heldIndex = durableBatch->Hold(destination, result->name, same, chooseAgain, placed, mayReplace);
    heldResult = result;
    return 0;
}

FileRekeyer::Keys* FileRekeyer::OpenKeys(const CFileHeader& header,
                                         const CipherSettings& fileSettings) {
    if (!m_old || !m_old->Settings().Equals(fileSettings))
        m_old = std::make_unique<Keys>(password.Str(), fileSettings);
    if (m_old->Opens(header)) return m_old.get();
    PasswordFormList forms = PasswordForms(password.Str());
    if (forms.size() < 2) return nullptr;
    if (!m_oldLegacy || !m_oldLegacy->Settings().Equals(fileSettings))
        m_oldLegacy = std::make_unique<Keys>(forms[1], fileSettings);
    return m_oldLegacy->Opens(header) ? m_oldLegacy.get() : nullptr;
}

int FileRekeyer::Rekey(CString& path) {
    m_refusal.clear();
    heldIndex = SIZE_MAX;
    heldResult.reset();
    const auto expected = std::exchange(m_expected, std::nullopt);
    // Another file than the one expected, or one with other names: refused.
    auto refused = [&](const struct stat& st) {
        if (!expected) return false;
        if (st.st_dev != expected->first || st.st_ino != expected->second) m_refusal = kReplacedText;
        else if (st.st_nlink > 1) m_refusal = kHardLinksText;
        return !m_refusal.empty();
    };
    if (!m_new->Usable()) return -15;
    struct stat listed;
    // Looked at before anything is done to it (a read-only file's mode included).
    if (expected && ::lstat(path.c_str(), &listed) == 0 && S_ISREG(listed.st_mode) && refused(listed))
        return -15;
    if (!GetFileStatus(path, sourceStatus))
        return errno == ENAMETOOLONG ? -28 : errno == EACCES ? -17 : -10;
    int r = ResultFromAttributes(sourceStatus);
    ModeGuard readOnly;
    if (r == 8) {
        // Opening for update needs the write bit; the old mode comes back either way.
        if (!SetReadOnly(path, sourceStatus.mode, false)) return -17;
        readOnly.Arm(path, sourceStatus.mode);
        r = 0;
    }
    if (r != 0) return r;
    const CString folder = FolderOf(path);
    GetFileTimes(folder, folderTimes);

    r = OpenSource(path, kLockedText, kOtherText);
    if (r != 0) return r;
    SourceCloser closer(m_source);
    struct stat opened;
    if (::fstat(m_source.GetHandle(), &opened) != 0) return ResultFromErrno(errno, -15);
    // The file opened is the one worked on, whatever its name holds by now.
    if (refused(opened)) return -15;
    m_openedDevice = opened.st_dev;
    m_openedInode = opened.st_ino;
    ReportStage(Stage::SourceOpened, nullptr);
    if (!SourceHasTrailerTag()) return -4;

    try {
        destination.Create(folder, FileNameOf(path), ".tmp");
    } catch (const CFileException& e) {
        return ResultFromCause(e, -15);
    }
    int c;
    try {
        ReportStage(Stage::OutputCreated, &destination.File());
        c = ProcessContents(m_newHint);
    } catch (const CFileException& e) {
        c = ResultFromCause(e, -15);
    } catch (const std::bad_alloc&) {
        c = -15;
    } catch (...) {
        destination.Discard(false);
        throw;
    }
    if (c == 0) {
        ApplySourceStatus(destination.File(), sourceStatus, false);
        if (durableBatch) {
            c = HoldOutput(path);
            if (c == 0) return 0;
            destination.Discard(false);
            return c;
        }
        try {
            ReportStage(Stage::OutputInPlace, &destination.File());
            const CString oldPath = path;
            c = PlaceOutput(path);
            if (path != oldPath) readOnly.Disarm();
        } catch (const CFileException& e) {
            c = ResultFromCause(e, -15);
        }
    }
    if (c != 0) {
        destination.Discard(false);
        return c;
    }
    SetFileTimes(folder, folderTimes);
    return 0;
}

int FileRekeyer::ProcessContents(CString& hint) {
    CFileHeader header;
    if (!header.Read(m_source)) return -16;
    const CipherSettings fileSettings = ReadCipherSettings(m_source);
    if (fileSettings.GetVersion() > CipherSettings::kCurrentVersion) return -21;
    Keys* old = OpenKeys(header, fileSettings);
    if (!old) return -5;

    const int64_t body = m_source.GetLength() - header.GetTrailerLength();
    const int64_t size = header.GetOriginalSize();
    const int32_t oldPad = header.GetPadCount();
    const size_t oldBlock = size_t(old->Cipher().GetBlockSize());
    if (body < 0 || body % int64_t(oldBlock) != 0 || size < 0 || oldPad < 0 || oldPad > 16 ||
        size > body || body - size != oldPad)
        return -29;
    const bool oldChained = fileSettings.GetVersion() >= 3;

    InitVector oldIv;
    oldIv.SetFromHex(header.GetIV());
    InitVector newIv;
    newIv.Generate();
    const int32_t newPad = size % 16 ? int32_t(16 - size % 16) : 0;
    const size_t newBlock = size_t(m_new->Cipher().GetBlockSize());

    const size_t chunk = std::max<size_t>(16, chunkSize / 16 * 16);
    Platform::WipedBytes in(chunk), plain(chunk + 16), out(chunk + 16);
    Platform::WipedBytes oldChain(oldBlock), newChain(newBlock);
    std::copy_n(oldIv.GetBytes(), oldBlock, oldChain.begin());
    std::copy_n(newIv.GetBytes(), newBlock, newChain.begin());

    if (progress) {
        progress->SetRange(0, 100);
        progress->SetPos(0);
    }
    m_source.SeekToBegin();
    CFile& dest = destination.File();
    for (int64_t offset = 0; offset < body;) {
        if (offset > 0 && stopCheck && stopCheck()) throw Tresora::Stopped();
        const size_t n = size_t(std::min<int64_t>(int64_t(chunk), body - offset));
        m_source.ReadExact(in.data(), n);
        if (oldChained)
            old->Cipher().DecryptCBC(in.data(), plain.data(), n, oldChain.data());
        else
            old->Cipher().Decrypt(in.data(), plain.data(), uint32_t(n));
        // The plaintext part of this chunk; the old padding is dropped, the new one added.
        size_t keep = size_t(std::clamp<int64_t>(size - offset, 0, int64_t(n)));
        offset += int64_t(n);
        if (offset >= body) {
            std::fill_n(plain.begin() + keep, newPad, static_cast<unsigned char>(newPad));
            keep += size_t(newPad);
        }
        m_new->Cipher().EncryptCBC(plain.data(), out.data(), keep, newChain.data());
        dest.Write(out.data(), keep);
        if (progress) progress->SetPos(int(offset * 100 / std::max<int64_t>(body, 1)));
    }
    if (SourceChanged() || dest.GetLength() != size + newPad) return -15;

    // The original name, moved from the old key to the new one as it was stored.
    const OriginalName name =
        DecryptOriginalName(header.GetEncryptedName(), old->Mode(), old->Cipher(), oldIv);
    m_originalName = OutputNameOf(name);
    CString encryptedName = EncryptOriginalName(name, m_new->Mode(), m_new->Cipher(), newIv);
    const CipherSettings& s = m_new->Settings();
    CFileHeader trailer(hint, m_new->KeyCheck().data(), encryptedName, size, newPad, s.GetVersion(),
                        s.GetCipherId(), s.GetHashId(), s.GetKeyLength(), newIv.GetHex());
    const CString text = BytesToHex(m_new->KeyCheck().data(), m_new->KeyCheck().size()) +
                         trailer.BuildTrailer();
    if (text.size() > size_t(CFileHeader::kMaxTrailerLength)) return -15;
    dest.Write(text.data(), text.size());
    m_source.Abort();
    ReportStage(Stage::ContentsWritten, &dest);
    return HasTrailerTagOpen(dest) ? 0 : -15;
}

}  // namespace Tresora::Security
