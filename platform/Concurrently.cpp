/*
 * Shares out the indexes below count among the calling thread and its helpers through one atomic
 * counter, so each index is taken once. A first exception stops further pieces from being taken
 * and is rethrown after the joins.
 */
#include "platform/Concurrently.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Tresora::Platform {

void RunConcurrently(size_t count, size_t threads, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr first;
    std::mutex firstMutex;
    auto run = [&] {
        try {
            for (size_t i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;)
                work(i);
        } catch (...) {
            std::lock_guard<std::mutex> one(firstMutex);
            if (!first) first = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    // The calling thread counts as one: 4 threads for 10 pieces means three helpers. With threads
    // at 0 or 1 it works alone.
    const size_t wanted = std::min(threads, count);
    try {
        helpers.reserve(wanted);
        for (size_t t = 1; t < wanted; ++t) helpers.emplace_back(run);
    } catch (...) {
        // Fewer helpers (or none): the calling thread does the rest.
    }
    run();
    // The helpers use this function's locals by reference, so all must be joined before it returns
    // or throws.
    for (std::thread& h : helpers) h.join();
    if (first) std::rethrow_exception(first);
}

// hardware_concurrency may return 0 when the number is unknown; the clamp makes that 1.
size_t FileStepThreads() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4); }

}  // namespace Tresora::Platform
