#include "core/batch/SessionEnd.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace Tresora::Batch {

namespace {

std::atomic<bool> g_requested{false};
std::atomic<size_t> g_runs{0};
volatile sig_atomic_t g_signal = 0;
int g_wake = -1;  // the eventfd behind SessionEndDescriptor

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
static_assert(std::atomic<size_t>::is_always_lock_free, "read from a signal handler");

// Ends the program by sig with its default action.
[[noreturn]] void Reraise(int sig) {
    fflush(stdout);
    fflush(stderr);
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::abort();  // not reached: the default action of these signals ends the program
}

void OnSignal(int sig) {
    if (g_signal != 0 || g_runs.load() == 0) {
        // Nothing in flight, or asked twice: at once, as if the signal had not been caught.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    g_signal = sig;
    const int saved = errno;
    RequestSessionEnd();
    errno = saved;
}

}  // namespace

void InstallSessionEnd() {
    static std::once_flag once;
    std::call_once(once, [] {
        g_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
            struct sigaction now {};
            if (::sigaction(sig, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
            struct sigaction sa {};
            sa.sa_handler = OnSignal;
            sigemptyset(&sa.sa_mask);
            // Calls under way go on: the flag is read between files.
            sa.sa_flags = SA_RESTART;
            ::sigaction(sig, &sa, nullptr);
        }
    });
}

void RequestSessionEnd() {
    g_requested.store(true);
    if (g_wake >= 0) {
        const uint64_t one = 1;
        (void)!::write(g_wake, &one, sizeof one);  // async-signal-safe
    }
}

int SessionEndDescriptor() { return g_wake; }

void ClearSessionEndRequest() {
    g_requested.store(false);
    g_signal = 0;
    uint64_t count;
    if (g_wake >= 0) (void)!::read(g_wake, &count, sizeof count);
}

bool SessionEndRequested() { return g_requested.load(std::memory_order_relaxed); }

size_t RunsInFlight() { return g_runs.load(); }

RunInFlight::RunInFlight() { ++g_runs; }

RunInFlight::~RunInFlight() {
    // The last operation in flight is over: the program ends as the signal asked.
    if (--g_runs == 0 && g_signal != 0) Reraise(g_signal);
}

}  // namespace Tresora::Batch
