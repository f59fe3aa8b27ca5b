// The inactivity lock over a fake idle source, the timer through the busy scopes and the
// settings dialog, the lock's order and outcome, and the library/notes panel switch.
#include "app/library/InactivityLock.h"
#include "tests/app/library/ViewFakes.h"

namespace ViewTest {
namespace {

// The idle time is a plain value that a test assigns, so no real time has to pass and the limits
// can be hit to the millisecond.
class FakeIdle : public IdleSource {
public:
    uint64_t IdleMilliseconds() override { return ms; }
    uint64_t ms = 0;
};

// Stands in for the windows around the lock. The visible steps go into one log in call order,
// while the timer calls only change running and lastPeriod, so a log comparison checks the
// sequence alone.
class FakeLockHost : public LockHost {
public:
    bool TimeoutOn() override { return on; }
    int TimeoutMinutes() override { return minutes; }
    void StartTimer(int period) override {
        running = true;
        lastPeriod = period;
    }
    void StopTimer() override { running = false; }
    void ForgetSecrets() override { log.push_back("forget"); }
    // The timer state becomes part of the entry, so a test that expects plain "hide" also proves
    // that the timer was stopped before the windows went away.
    void HideWindows() override { log.push_back(running ? "hide (timer on)" : "hide"); }
    int Logon() override {
        log.push_back("logon");
        // Runs while the lock is still waiting for its answer, which lets a test send ticks or
        // restarts into an open logon.
        if (duringLogon) duringLogon();
        return answer;
    }
    void ShowWindows() override { log.push_back("show"); }
    void ReopenNotes() override { log.push_back("notes"); }
    void CloseMain() override { log.push_back("close"); }
    void RunTimeoutSettings() override {
        log.push_back(running ? "settings (timer on)" : "settings");
        if (inSettings) inSettings();
    }

    bool on = true;
    int minutes = 1;
    bool running = false;
    int lastPeriod = 0;
    // With 3 the lock treats the logon as passed and shows the windows again; with 4 it closes the
    // main window.
    int answer = 3;
    std::vector<std::string> log;
    std::function<void()> duringLogon, inSettings;
};

TEST(InactivityLock, LocksOnlyOnceMoreThanTheTimeOutHasPassed) {
    struct Row {
        int minutes;
        uint64_t idle;
        bool locks;
    };
    // The lock comes one full second after the minutes are up: with 1 minute, 60999 ms is too
    // early and 61000 ms locks; with 2 minutes the edge is 121000 ms. Zero minutes has the same
    // edge as one minute, and a negative value also locks at 61000 ms.
    const std::vector<Row> table = {
        {1, 60999, false}, {1, 61000, true},  {0, 60999, false}, {0, 61000, true},
        {-3, 61000, true}, {2, 120999, false}, {2, 121000, true}, {1, 0, false},
    };
    for (const auto& row : table) {
        FakeLockHost host;
        FakeIdle idle;
        InactivityLock lock(host, idle);
        host.minutes = row.minutes;
        lock.RestartInactivityTimer();
        ASSERT_TRUE(host.running);
        EXPECT_EQ(host.lastPeriod, 500);
        idle.ms = row.idle;
        lock.CheckInactivity();
        // Looks at the first entry only, so a row counts as locked just when the secrets were
        // forgotten before any other logged step.
        bool locked = !host.log.empty() && host.log.front() == "forget";
        EXPECT_EQ(locked, row.locks) << row.minutes << " min, " << row.idle << " ms";
    }
    // With the time-out off the timer never runs and nothing locks.
    FakeLockHost host;
    FakeIdle idle;
    // Nearly 167 minutes against the fake's default of one, so only the switched-off time-out can
    // keep the lock from firing.
    idle.ms = 10'000'000;
    host.on = false;
    InactivityLock lock(host, idle);
    lock.RestartInactivityTimer();
    lock.CheckInactivity();
    EXPECT_FALSE(host.running);
    EXPECT_TRUE(host.log.empty());
}

TEST(InactivityLock, TheLockHidesEverythingFirstAndEndsByLogonOrClose) {
    for (int answer : {3, 4}) {
        for (bool notes : {false, true}) {
            FakeLockHost host;
            FakeIdle idle;
            InactivityLock lock(host, idle);
            lock.SetNotesShown(notes);
            host.answer = answer;
            // Sets running to true, without which the later checks for a stopped timer would pass
            // on the initial value.
            lock.RestartInactivityTimer();
            // A tick that arrives while the logon is open does nothing.
            host.duringLogon = [&] {
                EXPECT_FALSE(host.running);
                idle.ms = 999'999;
                lock.CheckInactivity();
                // A restart is refused as well as a tick; if it started the timer, a second lock
                // could begin inside the first.
                lock.RestartInactivityTimer();
                EXPECT_FALSE(host.running);
            };
            idle.ms = 61000;
            lock.CheckInactivity();
            // These three steps are common to both answers; only what follows the logon depends on
            // the answer and on whether the notes were shown.
            std::vector<std::string> expected = {"forget", "hide", "logon"};
            if (answer == 3) {
                expected.push_back("show");
                if (notes) expected.push_back("notes");
            } else {
                expected.push_back("close");
            }
            EXPECT_EQ(host.log, expected) << answer << notes;
            EXPECT_EQ(host.running, answer == 3);
            // The lock's own view of the timer must agree with the host's, both after a logon and
            // after a close, where it stays stopped.
            EXPECT_EQ(lock.TimerRunning(), answer == 3);
        }
    }
}

// Uses the real lock as the view's timer seam, so the view's busy scopes act on it. The host and
// the idle source are declared before the lock because members are built in that order and the
// lock is constructed from them.
class LockedView : public ViewFixture {
protected:
    LockedView() : lock(host, idle) {
        AttachSeams(&lock);
        lock.RestartInactivityTimer();
    }
    FakeLockHost host;
    FakeIdle idle;
    InactivityLock lock;
};

TEST_F(LockedView, TheTimerIsStoppedWhileAnOperationRunsAndDuringTheSettings) {
    Put("/d/a", kDocumentsFolderKey);
    view.SelectFolder(kDocumentsFolderKey);
    list.Select({0});
    // Starts as false so that the test also fails if the runner never calls onRun.
    bool ranStopped = false;
    runner.onRun = [&](const OperationRequest&) {
        ranStopped = !host.running;
        // Long idle inside the operation's pumping loop: no lock.
        idle.ms = 10'000'000;
        lock.CheckInactivity();
    };
    view.RunOperation(OpEncrypt, true, "", false);
    ASSERT_EQ(runner.requests.size(), 1u);
    EXPECT_TRUE(ranStopped);
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(host.running);

    // The settings dialog: stopped while open; the time-out turned off there stays off.
    host.inSettings = [&] { host.on = false; };
    // The dialog callback turns the time-out off while the dialog is open, so the restart
    // afterwards must go by the new setting and not by the one in force when the dialog opened.
    lock.ShowTimeoutSettings();
    EXPECT_EQ(host.log.back(), "settings");
    EXPECT_FALSE(host.running);
    host.inSettings = nullptr;
    host.on = true;
    lock.ShowTimeoutSettings();
    EXPECT_TRUE(host.running);

    // The lock with the view idle: the timer is off from expiry until the logon succeeds.
    idle.ms = 61000;
    host.duringLogon = [&] { EXPECT_FALSE(host.running); };
    lock.CheckInactivity();
    EXPECT_TRUE(host.running);
}

// The location starts as "-", which the switcher takes as not set and therefore asks. An accepted
// question stores "/notes", so later switches find a location.
class FakePanelHost : public PanelHost {
public:
    CString NotesLocation() override { return noteloc; }
    bool AskNotesLocation() override {
        log.push_back("ask");
        if (answerLocation) noteloc = "/notes";
        return answerLocation;
    }
    void OpenNotes() override { log.push_back("open"); }
    void ShowNotesList(bool show) override { notesList = show; }
    void ShowLibraryList(bool show) override { libraryList = show; }
    int ActivateRibbonCategory(const CString& name) override {
        category = name;
        return name == "Notes" ? 2 : 0;
    }
    void ShowTreePane(bool show) override { treePane = show; }
    // Values are appended, so an empty vector proves that a cancelled switch wrote nothing.
    void WriteMainView(int panel) override { mainview.push_back(panel); }

    CString noteloc = "-";
    bool answerLocation = false;
    std::vector<std::string> log;
    bool notesList = false, libraryList = true, treePane = true;
    CString category = "Library";
    std::vector<int> mainview;
};

TEST(PanelSwitch, ACancelledLocationChangesNothingAndEachReturnOpensTheStoreAgain) {
    FakePanelHost host;
    PanelSwitcher panels(host);
    panels.ShowNotesPanel(true);
    EXPECT_EQ(host.log, std::vector<std::string>{"ask"});
    EXPECT_EQ(panels.PanelShown(), 0);
    EXPECT_FALSE(host.notesList);
    EXPECT_TRUE(host.libraryList && host.treePane);
    EXPECT_EQ(host.category, "Library");
    EXPECT_TRUE(host.mainview.empty());

    host.answerLocation = true;
    host.log.clear();
    // The first true asks and opens, the false goes back to the library, the next true opens
    // again, the repeated true does neither, and the last false returns. That makes one "ask" and
    // two "open" entries.
    for (bool notes : {true, false, true, true, false}) {
        panels.ShowNotesPanel(notes);
        EXPECT_EQ(panels.PanelShown(), notes ? 1 : 0);
        EXPECT_EQ(host.notesList, notes);
        EXPECT_EQ(host.libraryList, !notes);
        EXPECT_EQ(host.treePane, !notes);
        EXPECT_EQ(host.category, notes ? "Notes" : "Library");
        EXPECT_EQ(host.mainview.back(), notes ? 1 : 0);
    }
    // Asked once (the location is then set); opened on each switch from the library only.
    EXPECT_EQ(host.log, (std::vector<std::string>{"ask", "open", "open"}));
}

}  // namespace
}  // namespace ViewTest
