#pragma once
// The end of a program asked for by a signal (SIGTERM, SIGHUP at a logout, SIGINT)
// while a batch runs. Such a signal sets a flag that every batch run of the process reads
// before each file (StopRequest): the run in flight stops at its next safe point, its batch
// committed or undone, never left half-way. With InstallSessionEnd's handlers, the program
// then ends by that signal as soon as the last front end's operation in flight is over (it has
// recorded what its run did); while none is in flight, or on a second signal, the signal acts
// at once as if it had not been caught. A signal ignored when the program started (nohup)
// stays ignored. A program with a close of its own on these signals calls RequestSessionEnd
// from its handler instead. The command line holds a RunInFlight around its run and printing.
// A program with windows learns of the end through SessionEndDescriptor and closes them
// itself (core/ui/SignalCloser).
#include <cstddef>

namespace Tresora::Batch {

// Installs the handlers, once per process.
void InstallSessionEnd();
// What the handlers do to the runs, for a program's own handler: async-signal-safe.
void RequestSessionEnd();
// True once the end was asked for.
bool SessionEndRequested();
// A descriptor that becomes readable once the end is asked for, and stays so: a loop that
// sleeps in poll wakes on it whichever thread the signal reached. -1 before InstallSessionEnd.
int SessionEndDescriptor();
// Forgets a request, so that a test leaves no state behind.
void ClearSessionEndRequest();
// The front ends' operations under way in this process (RunInFlight objects alive).
size_t RunsInFlight();

// Held for the whole of a front end's operation (its run and what it records afterwards);
// the batch engine holds one for each run too.
class RunInFlight {
public:
    RunInFlight();
    ~RunInFlight();
    RunInFlight(const RunInFlight&) = delete;
    RunInFlight& operator=(const RunInFlight&) = delete;
};

}  // namespace Tresora::Batch
