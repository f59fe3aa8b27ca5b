#pragma once
// The check for a newer version that the user starts: it runs on a thread of its own, so the
// window stays usable, and hands its answer (whether a newer version is out) to a callback on
// that thread. One check at a time; Stop, or the end of the object, ends a check under way
// and no answer follows.
#include <atomic>
#include <functional>
#include <thread>

#include "platform/CString.h"

namespace Tresora::Shell {

class UpdateChecker {
public:
    UpdateChecker() = default;
    ~UpdateChecker() { Stop(); }
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Starts a check of the version text at address; false, nothing started, while an earlier
    // check has not been marked Finished.
    bool Start(const CString& address, std::function<void(bool newer)> answer);
    // The owner has taken the answer: the next Start may begin.
    void Finished() { m_running = false; }
    bool Running() const { return m_running; }
    // Ends a check under way (its answer is dropped) and waits for its thread.
    void Stop();

private:
    std::thread m_thread;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_running{false};
};

}  // namespace Tresora::Shell
