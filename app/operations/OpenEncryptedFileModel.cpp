/*
 * Answers a password dialog's questions from the file on disk and one per-user setting, and holds
 * only a path and a busy flag itself. Open raises that flag for the length of the session call;
 * Busy and MayClose read it.
 */
#include "app/operations/OpenEncryptedFileModel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/settings/CRegValueBase.h"
#include "platform/ScopeGuard.h"
#include "platform/UniqueFd.h"

namespace Tresora::Operations {
namespace {

CRegDWORD ShowPasswordSetting() {
    return CRegDWORD("Software\\Tresora2Pro\\ShowPassword", 0, 1, HKEY_CURRENT_USER);
}

}  // namespace

bool OpenEncryptedFileModel::NeedsFileBar() const {
    // A file that cannot be opened or measured gives false; one of exactly 5242001 bytes gives
    // true.
    const Platform::UniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    return fd && ::fstat(fd.Get(), &st) == 0 && int64_t(st.st_size) >= kFileBarFrom;
}

bool OpenEncryptedFileModel::Open(Platform::Secret password,
                                  const std::function<bool(const CString&, Platform::Secret)>& session) {
    m_busy = true;
    // The guard clears the flag on every way out, an exception from session included, so that the
    // dialog can close again.
    const Platform::ScopeGuard busy([this] { m_busy = false; });
    return session(m_path, std::move(password));
}

bool OpenEncryptedFileModel::ShowPassword() { return ShowPasswordSetting().read() != 0; }

void OpenEncryptedFileModel::ToggleShowPassword() {
    CRegDWORD setting = ShowPasswordSetting();
    // Any nonzero value counts as on: 1 or 5 becomes 0, and only 0 becomes 1.
    setting = setting.read() == 0 ? 1 : 0;
}

}  // namespace Tresora::Operations
