#pragma once
// SIGINT, SIGTERM and SIGHUP while a batch runs. The first one only sets a flag, which the run
// reads before each file: the batch in flight is undone, the results so far are printed, and
// the program then ends by that same signal (Reraise), so that its caller sees it was
// interrupted. A second one ends the program at once. A signal that was ignored when the
// program started (nohup) stays ignored.
#include <signal.h>

#include <atomic>

class Interruption {
public:
    Interruption();
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    const std::atomic<bool>& Flag() const;
    // The signal that asked the run to stop; 0 when none did.
    int Signal() const;
    // Ends the program by that signal, with its default action.
    [[noreturn]] void Reraise() const;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previous[3] {};
    bool m_installed[3] {};
};
