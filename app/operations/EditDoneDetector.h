#pragma once
// When an editing program is done with a document. Linux never says, so the session watches:
// the processes it started (and their descendants), whether anything holds the document
// (descriptors, mappings, lock and swap files) and what happens to it (file events). This
// model turns one observation per poll into a verdict; the clock and the probes are the
// caller's, so a test can drive it through any timeline.
#include <cstdint>

namespace Tresora::Operations {

struct DoneTimings {
    int64_t poll = 100;          // between observations
    int64_t startGrace = 1500;   // nothing counts as done before this since the launch
    int64_t quiet = 500;         // unheld and without events this long
    int64_t afterExit = 2000;    // nothing opened the document this long after the last exit
    int64_t heldTotal = 1500;    // held this long in all, for the backups-only rule
    int64_t noPidWait = 10000;   // no process to follow and nothing opened it this long
};

struct DoneObservation {
    bool trackedAlive = false;      // the started process, or a descendant given the document, runs
    bool held = false;              // something uses the document or its folder
    bool opened = false;            // the document was opened since the last observation
    bool activity = false;          // any event in the work folder since the last observation
    bool onlyBackupsBeside = false; // beside the document lie only "*.tmp", "*.bak", "~*.*", "*~"
};

class EditDoneDetector {
public:
    enum class State { Waiting, Manual, Done };

    // hasPid: the launch gave a process to follow. launchTime on the caller's clock (ms).
    EditDoneDetector(bool hasPid, int64_t launchTime, DoneTimings timings = {});

    // One observation at now (ms, not before the last one); returns the state after it.
    State Observe(int64_t now, const DoneObservation& o);
    // The user chose "Finish editing".
    void Finish() { m_state = State::Done; }

    State GetState() const { return m_state; }
    // The document was held at the last observation: the wait window asks before finishing.
    bool HeldNow() const { return m_heldNow; }
    const DoneTimings& Timings() const { return m_timings; }

private:
    bool m_hasPid;
    int64_t m_launch;
    DoneTimings m_timings;
    State m_state = State::Waiting;
    int64_t m_last = -1;
    int64_t m_heldTotal = 0;
    int64_t m_lastHeld = -1;
    int64_t m_lastActivity = -1;
    int64_t m_endedAt = -1;
    bool m_everOpened = false;
    bool m_heldNow = false;
};

}  // namespace Tresora::Operations
