#include "app/accounts/AccountFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "core/settings/CipherSettings.h"
#include "platform/File.h"
#include "platform/RuntimeFolder.h"
#include "platform/XdgFolders.h"

namespace Tresora::Accounts {

namespace {

// A fresh 0700 folder inside the private runtime folder, removed with its contents when the
// object goes.
class WorkFolder {
public:
    WorkFolder() {
        try {
            CString tmpl = Platform::PrivateRuntimePath("account.XXXXXX");
            if (mkdtemp(tmpl.data())) m_path = tmpl;
        } catch (const CFileException&) {
            m_path.clear();
        }
    }
    ~WorkFolder() {
        if (m_path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(m_path.c_str(), ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const CString& Path() const { return m_path; }

private:
    CString m_path;
};

CString FolderOf(const CString& path) {
    const size_t slash = path.rfind('/');
    if (slash == CString::npos) return ".";
    return slash == 0 ? CString("/") : path.substr(0, slash);
}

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
    const int fd = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno == EACCES ? -17 : -11;
    ::close(fd);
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
