// When an editing session counts as done, over scripted timelines of the editing program.
#include <algorithm>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/operations/EditDoneDetector.h"

using Tresora::Operations::DoneObservation;
using Tresora::Operations::EditDoneDetector;
using State = EditDoneDetector::State;

namespace {

// One scripted editing session: times are milliseconds after the detector's start at 0, and the
// loop below turns them into one look every 100 ms.
struct Timeline {
    const char* what;
    bool hasPid;
    // The look at this very time already finds them gone: with 5000 the last live look is at 4900,
    // and Done is expected at 7000, 2 s after the end.
    int64_t aliveUntil;                            // tracked processes end here
    std::vector<std::pair<int64_t, int64_t>> held; // [from, to)
    std::vector<int64_t> opened;                   // the document is opened at these times
    std::vector<int64_t> events;                   // other events in the folder
    bool onlyBackups;                              // beside it lie only backup names
    State expected;                                // at 20 s
    // Stays -1 for a timeline that must not reach Done within the 20 s.
    int64_t doneAt;                                // first observation that says Done
    // Compared for equality with the time of a look, so an entry has an effect only if it is a
    // multiple of 100.
    std::vector<int64_t> missed = {};              // looks that saw none of them running
};

bool Within(const std::vector<std::pair<int64_t, int64_t>>& ranges, int64_t t) {
    for (auto [from, to] : ranges)
        if (t >= from && t < to) return true;
    return false;
}

// The range leaves out from and includes to, so successive looks report an event once: one at 200
// falls in (100, 200] and not in (200, 300].
bool Since(const std::vector<int64_t>& times, int64_t from, int64_t to) {
    for (int64_t t : times)
        if (t > from && t <= to) return true;
    return false;
}

}  // namespace

TEST(EditDoneDetectorTest, Timelines) {
    // With only backup names beside the document, Done comes 400 ms after it is let go (3800 gives
    // 4200, 3000 gives 3400); other rows with a process wait 2 s after its end.
    const std::vector<Timeline> timelines = {
        {"holds the document until it exits", true, 5000, {{200, 5000}}, {200}, {4000}, false,
         State::Done, 7000},
        {"reads it and exits later", true, 3000, {{200, 300}}, {200}, {}, false, State::Done, 5000},
        {"never opens it", true, 300, {}, {}, {}, false, State::Done, 2300},
        {"forks a detached child that edits until 6 s", true, 6000, {{500, 6000}}, {500},
         {5900}, false, State::Done, 8000},
        {"saves by rename, leaving name~ beside it", true, 4000, {{300, 3800}}, {300},
         {3700}, true, State::Done, 4200},
        {"hands off to a running server that keeps it", true, 300, {{600, 20000}}, {600}, {},
         false, State::Manual, -1},
        {"hands off to a server that lets go, backups only", true, 300, {{600, 3000}}, {600},
         {2900}, true, State::Done, 3400},
        {"opened within 2 s after the exit", true, 1000, {}, {2500}, {}, false, State::Manual, -1},
        {"no process, nothing opens it", false, 0, {}, {}, {}, false, State::Done, 10000},
        {"no process, opened", false, 0, {{400, 900}}, {400}, {}, false, State::Manual, -1},
        {"still running at the end", true, 30000, {}, {}, {}, false, State::Waiting, -1},
        {"one look missed the child that edits until 3 s", true, 3000, {}, {2000}, {2900},
         false, State::Done, 5000, {100}},
    };
    for (const Timeline& t : timelines) {
        EditDoneDetector detector(t.hasPid, 0);
        int64_t doneAt = -1;
        // The looks go on after Done, so the state checked at the end also shows that Done is not
        // taken back.
        for (int64_t now = 100; now <= 20000; now += 100) {
            DoneObservation o;
            o.trackedAlive = now < t.aliveUntil &&
                             std::find(t.missed.begin(), t.missed.end(), now) == t.missed.end();
            o.held = Within(t.held, now);
            o.opened = Since(t.opened, now - 100, now);
            o.activity = Since(t.events, now - 100, now);
            o.onlyBackupsBeside = t.onlyBackups;
            if (detector.Observe(now, o) == State::Done && doneAt < 0) doneAt = now;
        }
        EXPECT_EQ(detector.GetState(), t.expected) << t.what;
        EXPECT_EQ(doneAt, t.doneAt) << t.what;
    }
}

TEST(EditDoneDetectorTest, FinishEndsManualModeAndHeldIsReported) {
    EditDoneDetector detector(false, 0);
    DoneObservation o;
    o.opened = o.held = true;
    EXPECT_EQ(detector.Observe(100, o), State::Manual);
    EXPECT_TRUE(detector.HeldNow());
    detector.Finish();
    EXPECT_EQ(detector.GetState(), State::Done);
    // The observation still says held and opened, yet a finished detector must not fall back to
    // Manual.
    EXPECT_EQ(detector.Observe(200, o), State::Done);
}
