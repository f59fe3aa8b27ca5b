#include "cltool/Interruption.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

std::atomic<bool> g_stop{false};
volatile sig_atomic_t g_signal = 0;

void OnSignal(int sig) {
    if (g_signal != 0) {
        // Asked twice: at once, as if the signal had not been caught.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    g_signal = sig;
    g_stop.store(true);
}

}  // namespace

static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

Interruption::Interruption() {
    for (int i = 0; i < 3; ++i) {
        struct sigaction now {};
        if (sigaction(kSignals[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = OnSignal;
        sigemptyset(&sa.sa_mask);
        // Calls under way go on: the flag is read between files.
        sa.sa_flags = SA_RESTART;
        m_installed[i] = sigaction(kSignals[i], &sa, &m_previous[i]) == 0;
    }
}

Interruption::~Interruption() {
    for (int i = 0; i < 3; ++i)
        if (m_installed[i]) sigaction(kSignals[i], &m_previous[i], nullptr);
}

const std::atomic<bool>& Interruption::Flag() const { return g_stop; }

int Interruption::Signal() const { return g_signal; }

void Interruption::Reraise() const {
    const int sig = g_signal;
    fflush(stdout);
    fflush(stderr);
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    abort();  // not reached: the default action of these signals ends the program
}
