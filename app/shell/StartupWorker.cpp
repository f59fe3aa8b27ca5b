/*
 * Runs the version check and then the usage report, one after the other on a single thread.
 */
#include "app/shell/StartupWorker.h"

#include "core/net/UpdateCheck.h"
#include "core/settings/CRegValueBase.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/UsageReport.h"

namespace Tresora::Shell {

void StartupWorker::Run(const std::atomic<bool>& abort, std::atomic<bool>* newVersion) {
    CRegDWORD update(UpdateFlagRegistryValue, 0, 1);
    Tresora::Utils::CUpdateCheck check;
    check.SetAbortFlag(&abort);
    const bool newer = check.Check(UpdateCheckUrl());
    // An aborted check gives no usable answer, so the view's flag and the stored value stay
    // untouched and no report follows.
    if (abort.load()) return;
    if (newer && newVersion) newVersion->store(true);
    update = newer ? 1 : 0;
    UsageReport::Send(&abort);
}

void StartupWorker::Start(std::shared_ptr<std::atomic<bool>> newVersion) {
    // A finished thread stays joinable until Stop joins it, so a second Start does nothing even
    // then.
    if (m_thread.joinable()) return;
    m_newVersion = std::move(newVersion);
    m_thread = std::thread([this] {
        Run(m_abort, m_newVersion.get());
        m_finished.store(true);
    });
}

void StartupWorker::Stop() {
    m_abort.store(true);
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace Tresora::Shell
