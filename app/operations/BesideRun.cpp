/*
 * Runs work on a second thread while the calling thread waits and ticks. The worker reports its
 * end through an atomic flag followed by a Wake, and an exception is carried back to the caller
 * after the join. RunFollowing adds a one-place slot in which a newer item replaces an older one.
 */
#include "app/operations/BesideRun.h"

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

namespace Tresora::UI {

void QuietWait::Wait(const std::function<bool()>& finished, const std::function<void()>& tick) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!finished()) {
        // Noted under the lock, so a Wake after the check of finished() changes the count and is
        // not missed.
        const unsigned wakes = m_wakes;
        // Without a tick there is nothing to show until the end.
        if (tick) m_changed.wait_for(lock, kBesideTick, [&] { return m_wakes != wakes; });
        else m_changed.wait(lock, [&] { return m_wakes != wakes; });
        if (!tick || finished()) continue;
        lock.unlock();
        tick();
        lock.lock();
    }
}

void QuietWait::Wake() {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_wakes;
    m_changed.notify_all();
}

void RunBeside(BesideWait& wait, const std::function<void()>& work, const std::function<void()>& tick) {
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Set before Wake, or the woken thread could find the work unfinished and sleep again.
        done = true;
        wait.Wake();
    });
    wait.Wait([&] { return done.load(); }, tick);
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

void RunFollowing(BesideWait& wait, const TakingWork& work, const FollowTick& tick, bool ticking) {
    std::mutex mutex;
    std::optional<size_t> latest;
    auto takeLatest = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(latest, std::nullopt);
    };
    RunBeside(
        wait,
        [&] {
            work([&](size_t k) {
                std::lock_guard<std::mutex> lock(mutex);
                latest = k;
            });
        },
        ticking ? std::function<void()>([&] { tick(takeLatest(), false); }) : std::function<void()>());
    // Shows an item left since the last tick, or none.
    tick(takeLatest(), true);
}

}  // namespace Tresora::UI
