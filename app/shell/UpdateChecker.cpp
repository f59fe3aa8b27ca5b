/*
 * Runs one version check at a time on its own thread.
 */
#include "app/shell/UpdateChecker.h"

#include "core/net/UpdateCheck.h"

namespace Tresora::Shell {

bool UpdateChecker::Start(const CString& address, std::function<void(bool newer)> answer) {
    if (m_running.exchange(true)) return false;
    // The last thread may have answered but is still joinable; assigning over a joinable
    // std::thread would terminate the program.
    if (m_thread.joinable()) m_thread.join();
    m_abort = false;
    m_thread = std::thread([this, address, answer = std::move(answer)] {
        Tresora::Utils::CUpdateCheck check;
        check.SetAbortFlag(&m_abort);
        const bool newer = check.Check(address);
        if (m_abort) return;
        answer(newer);
    });
    return true;
}

void UpdateChecker::Stop() {
    m_abort = true;
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace Tresora::Shell
