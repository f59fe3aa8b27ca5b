#include "core/engine/FileCipher.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "core/engine/DurableBatch.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/EngineFileOps.h"
#include "platform/Prompt.h"
#include "platform/PathParts.h"

namespace Tresora::Security {

bool GetFileStatus(const CString& path, FileStatus& status) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    status = FileStatus();
    status.fullName = path;
    status.size = st.st_size;
    status.mode = st.st_mode;
    status.times.lastAccess = st.st_atim;
    status.times.lastWrite = st.st_mtim;
    status.changeTime = st.st_ctim;
    status.device = st.st_dev;
    status.inode = st.st_ino;
    if (S_ISDIR(st.st_mode)) status.attribute |= AttributeDirectory;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
        // A link, FIFO, socket or device is judged by this alone: it is never processed,
        // whatever its name or permission bits say.
        status.attribute = AttributeSystem;
        return true;
    }
    if (!(st.st_mode & S_IWUSR)) status.attribute |= AttributeReadOnly;
    CString name = Tresora::Platform::FileNameOf(path);
    if (!name.empty() && name[0] == '.') status.attribute |= AttributeHidden;
    return true;
}

int ResultFromAttributes(uint8_t a) {
    if (a & AttributeDirectory) return -9;
    if (a & AttributeReadOnly) return 8;
    if (a & AttributeHidden) return 0;
    if (a & AttributeSystem) return -7;
    if (a & AttributeVolume) return -13;
    return 0;
}

int ResultFromAttributes(const FileStatus& status) { return ResultFromAttributes(status.attribute); }

bool GetFileTimes(const CString& path, FileTimes& times) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    times.lastAccess = st.st_atim;
    times.lastWrite = st.st_mtim;
    return true;
}

bool SetFileTimes(const CString& path, const FileTimes& times) {
    struct timespec ts[2] = {times.lastAccess, times.lastWrite};
    return ::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) == 0;
}

void SetFolderTimesLast(DurableBatch& batch, const CString& folder, const FileTimes& times) {
    batch.LastUnder(folder, [folder, times] { SetFileTimes(folder, times); });
}

FileCipher::FileCipher(CFile* source_, bool obfuscateNames_, const CString& password_)
    : source(source_), obfuscateNames(obfuscateNames_), password(std::string_view(password_)) {}

FileCipher::~FileCipher() {
    destination.Discard(false);
}

void FileCipher::SetupKeys(const CipherSettings& newSettings) {
    cipher.reset();
    mode.reset();
    key = Platform::WipedBytes();  // the old key's block wiped as it goes
    keyCheck.clear();
    keysUsable = false;
    settings = newSettings;

    CipherSettings s = newSettings;
    std::unique_ptr<IKeyBase> derived = factory.CreateKey(s, password.Str(), true);
    cipher = factory.CreateCipher(s);
    mode = factory.CreateMode(s);
    const int32_t k = s.GetKeyLength();
    // A trailer may name a key longer than its hash gives (MD5 with more than 16 bytes,
    // SHA-256 with 128): such settings key nothing, so no password opens the file.
    if (!derived || !cipher || !mode || k <= 0 || size_t(k) > derived->GetKeySize()) return;
    key.assign(derived->GetKey(), derived->GetKey() + k);
    cipher->SetKey(key.data(), uint32_t(k));
    const size_t room = (size_t(k) + 15) / 16 * 16;
    Platform::WipedBytes in(room, 0);
    std::copy(key.begin(), key.end(), in.begin());
    keyCheck.assign(room, 0);
    cipher->Encrypt(in.data(), keyCheck.data(), uint32_t(k));
    keyCheck.resize(size_t(k));
    keysUsable = true;
}

bool FileCipher::SourceHasTrailerTag() { return HasTrailerTagOpen(*source); }

int FileCipher::OpenSource(const CString& path, const char* lockedText, const char* otherText) {
    for (;;) {
        CFileException e(CFileException::none, 0, path);
        if (EngineFileOps::OpenLockedForUpdate(path, *source, &e, &openedStatus)) break;
        fileError = e;
        switch (e.m_cause) {
            case CFileException::accessDenied: return -17;
            case CFileException::diskFull: return -19;
            case CFileException::fileNotFound: return -10;
            case CFileException::badPath:
                // Replaced by a link or something other than a regular file since it was
                // examined.
                if (e.m_lOsError == EINVAL || e.m_lOsError == ELOOP) return -7;
                break;
            default: break;
        }
        CString text = e.m_cause == CFileException::sharingViolation
                           ? path + lockedText
                           : "Unable to open file " + path + otherText;
        if (Platform::ShowPrompt(text, "Error", Platform::PromptIcon::Error,
                                 Platform::PromptButtons::YesNo) != Platform::PromptAnswer::Yes)
            return -20;
    }
    if (openedStatus.st_dev != sourceStatus.device || openedStatus.st_ino != sourceStatus.inode) {
        // Not the file that was examined.
        source->Abort();
        return -10;
    }
    return 0;
}

bool FileCipher::SourceChanged() const {
    struct stat now;
    if (::fstat(source->GetHandle(), &now) != 0) return true;
    return now.st_size != openedStatus.st_size ||
           now.st_mtim.tv_sec != openedStatus.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != openedStatus.st_mtim.tv_nsec ||
           now.st_ctim.tv_sec != openedStatus.st_ctim.tv_sec ||
           now.st_ctim.tv_nsec != openedStatus.st_ctim.tv_nsec;
}

void FileCipher::ApplySourceStatus(CFile& output, const FileStatus& status, bool readOnly) {
    const int fd = output.GetHandle();
    if (!toDestination) {
        // In place the output belongs to whoever owned the source: run by root on a user's
        // file, the user keeps access to it. Before the mode, which a change of owner clears.
        // Where that is not allowed (not root), the output stays the runner's.
        if (openedStatus.st_uid != ::geteuid() || openedStatus.st_gid != ::getegid()) {
            int refused = ::fchown(fd, openedStatus.st_uid, openedStatus.st_gid);
            (void)refused;
        }
        ::fchmod(fd, status.mode & 0777);
        struct timespec ts[2] = {status.times.lastAccess, status.times.lastWrite};
        ::futimens(fd, ts);
        return;
    }
    // A copy in another folder keeps the times it got when written and the usual mode.
    mode_t m = EngineFileOps::DefaultFileMode();
    if (readOnly) m &= ~mode_t(0222);
    ::fchmod(fd, m);
}

bool FileCipher::SetReadOnly(const CString& path, mode_t currentMode, bool set) {
    mode_t m = set ? (currentMode & ~mode_t(0222)) : (currentMode | S_IWUSR);
    return ::fchmodat(AT_FDCWD, path.c_str(), m & 07777, AT_SYMLINK_NOFOLLOW) == 0;
}

void FileCipher::RestoreMode(const CString& path, mode_t m) {
    ::fchmodat(AT_FDCWD, path.c_str(), m & 07777, AT_SYMLINK_NOFOLLOW);
}

void FileCipher::ReportStage(Stage stage, CFile* output) {
    if (stageHook) stageHook(stage, output);
}

int FileCipher::ResultFromCause(const CFileException& e, int otherResult) {
    switch (e.m_cause) {
        case CFileException::accessDenied: return -17;
        case CFileException::diskFull: return -19;
        default: return otherResult;
    }
}

int FileCipher::ResultFromErrno(int err, int otherResult) {
    return ResultFromCause(CFileException(CFileException::CauseFromErrno(err), err, CString()),
                           otherResult);
}

}  // namespace Tresora::Security
