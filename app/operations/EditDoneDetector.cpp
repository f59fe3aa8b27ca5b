#include "app/operations/EditDoneDetector.h"

namespace Tresora::Operations {

EditDoneDetector::EditDoneDetector(bool hasPid, int64_t launchTime, DoneTimings timings)
    : m_hasPid(hasPid), m_launch(launchTime), m_timings(timings), m_last(launchTime) {}

EditDoneDetector::State EditDoneDetector::Observe(int64_t now, const DoneObservation& o) {
    if (m_state == State::Done) return m_state;
    int64_t step = now > m_last ? now - m_last : 0;
    m_last = now;
    m_heldNow = o.held;
    if (o.held) {
        m_heldTotal += step;
        m_lastHeld = now;
    }
    if (o.opened || o.activity) m_lastActivity = now;
    if (o.opened) m_everOpened = true;

    // Events read at the observation that first finds the processes gone may still be theirs;
    // only later ones are someone else's. Processes seen running again (a child handed over
    // that one look missed) were not over.
    bool endedBefore = false;
    if (m_hasPid) {
        if (o.trackedAlive)
            m_endedAt = -1;
        else if (m_endedAt < 0)
            m_endedAt = now;
        else
            endedBefore = true;
    }
    if (m_state == State::Waiting) {
        if (m_hasPid && endedBefore && (o.opened || o.held)) m_state = State::Manual;
        if (!m_hasPid && o.opened) m_state = State::Manual;
    }

    bool settled = now - m_launch >= m_timings.startGrace &&
                   (m_lastHeld < 0 || now - m_lastHeld >= m_timings.quiet) &&
                   (m_lastActivity < 0 || now - m_lastActivity >= m_timings.quiet);
    if (!settled) return m_state;
    if (m_heldTotal >= m_timings.heldTotal && o.onlyBackupsBeside) return m_state = State::Done;
    if (m_state == State::Manual) return m_state;
    if (m_hasPid && m_endedAt >= 0 && now - m_endedAt >= m_timings.afterExit)
        return m_state = State::Done;
    if (!m_hasPid && !m_everOpened && now - m_launch >= m_timings.noPidWait)
        return m_state = State::Done;
    return m_state;
}

}  // namespace Tresora::Operations
