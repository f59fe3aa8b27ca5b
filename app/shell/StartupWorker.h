#pragma once
// The start-up worker: a thread, started once the main window is up, that checks for a newer
// version (and stores the answer in "Update"), sets the view's new-version flag when there is
// one, and sends the usage report. It touches no window. Stop (and the destructor) ends a
// transfer under way and joins the thread.
#include <atomic>
#include <memory>
#include <thread>

namespace Tresora::Shell {

class StartupWorker {
public:
    StartupWorker() = default;
    ~StartupWorker() { Stop(); }
    StartupWorker(const StartupWorker&) = delete;
    StartupWorker& operator=(const StartupWorker&) = delete;

    // Starts the thread; newVersion is set when a newer version exists (may be null). Does
    // nothing when it was started already.
    void Start(std::shared_ptr<std::atomic<bool>> newVersion);
    // Sets the abort flag and waits for the thread.
    void Stop();
    bool IsFinished() const { return m_finished.load(); }

    // The worker's work, on the calling thread.
    static void Run(const std::atomic<bool>& abort, std::atomic<bool>* newVersion);

private:
    std::thread m_thread;
    std::shared_ptr<std::atomic<bool>> m_newVersion;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_finished{false};
};

}  // namespace Tresora::Shell
