#include "app/accounts/AccountFile.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "core/settings/CipherSettings.h"
#include "platform/File.h"
#include "platform/PathParts.h"
#include "platform/RuntimeFolder.h"
#include "platform/UniqueFd.h"
#include "platform/XdgFolders.h"

namespace Tresora::Accounts {

namespace {
using Platform::FolderOf;

bool TryFlock(int fd) {
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Removes the "account.*" folders of the runtime folder that no live process holds: what a
// killed run left. A folder in use is locked by its owner for as long as it exists.
void SweepStaleWorkFolders(const CString& runtime) {
    const Platform::UniqueDir dir(::opendir(runtime.c_str()));
    if (!dir) return;
    while (dirent* e = ::readdir(dir.get())) {
        CString name = e->d_name;
        if (name.size() != 14 || name.compare(0, 8, "account.") != 0) continue;
        CString path = runtime + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const Platform::UniqueFd fd(
            ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Held while it is removed: an owner that locks it after this sees its path gone.
        if (fd && TryFlock(fd.Get())) {
            std::error_code ec;
            std::filesystem::remove_all(path.c_str(), ec);
        }
    }
}

// A fresh 0700 folder inside the private runtime folder, locked while it is in use and removed
// with its contents when the object goes; one a killed run left is swept by the next.
class WorkFolder {
public:
    WorkFolder() {
        try {
            const CString runtime = Platform::PrivateRuntimeFolder();
            SweepStaleWorkFolders(runtime);
            for (int attempt = 0; attempt < 8 && m_path.empty(); ++attempt) {
                CString tmpl = runtime + "/account.XXXXXX";
                if (!mkdtemp(tmpl.data())) return;
                Platform::UniqueFd fd(
                    ::open(tmpl.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                struct stat held {}, named {};
                // A sweep of another run may have taken it between its making and the lock.
                if (fd && TryFlock(fd.Get()) && ::fstat(fd.Get(), &held) == 0 &&
                    ::lstat(tmpl.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
                    held.st_dev == named.st_dev) {
                    m_path = tmpl;
                    m_fd = std::move(fd);
                }
            }
        } catch (const CFileException&) {
            m_path.clear();
        }
    }
    ~WorkFolder() {
        if (m_path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path.c_str(), ec);
        // The descriptor, and with it the lock, goes after the folder.
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const CString& Path() const { return m_path; }

private:
    CString m_path;
    Platform::UniqueFd m_fd;
};

}  // namespace

CString DefaultAccountFolder() {
    const CString documents = Platform::XdgDocumentsFolder();
    if (documents.empty()) return CString();
    return documents + "/" + kAccountFolderName;
}

int WriteAccountFile(const CString& folder, const CString& password, const CString& hint,
                     const AccountHooks& hooks) {
    if (folder.empty()) return -11;
    try {
        Platform::EnsurePrivateFolder(folder, 0700);
    } catch (const CFileException& e) {
        return e.m_cause == CFileException::accessDenied ? -17 : -11;
    }
    WorkFolder work;
    if (work.Path().empty()) return -11;
    CString plain = work.Path() + "/" + kAccountFileName;
    if (!Platform::UniqueFd(
            ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)))
        return errno == EACCES ? -17 : -11;
    hooks.Step("plain created");

    Security::CipherSettings settings;
    settings.LoadDefaults();
    CFile source;
    Security::FileEncryptor encryptor(&source, false, password, settings);
    encryptor.KeepExtensions();
    encryptor.toDestination = true;
    encryptor.stageHook = hooks.engine;
    CString storedHint = hint;
    const int r = encryptor.ProcessFile(plain, storedHint, false, folder);
    if (r == 0) {
        // Inside the 0700 folder the file is out of others' reach already; 0600 says so too.
        ::chmod(plain.c_str(), 0600);
        hooks.Step("account written");
    }
    return r;
}

int VerifyAccountPassword(CString& path, const CString& password, CString& hint,
                          const AccountHooks& hooks) {
    int r;
    {
        WorkFolder work;
        if (work.Path().empty()) return -11;
        CFile source;
        Security::FileDecryptor decryptor(&source, 0, password);
        decryptor.toDestination = true;
        decryptor.failIfExists = true;
        decryptor.stageHook = hooks.engine;
        CString working = path;
        r = decryptor.ProcessFile(working, hint, false, work.Path());
        if (r == -14) r = 0;
        if (r != 0) return r;
        hooks.Step("password verified");
    }  // the (empty) plain form goes with the work folder
    return WriteAccountFile(FolderOf(path), password, hint, hooks);
}

}  // namespace Tresora::Accounts
