// The inotify watcher, checked against inotifywait and against what the test did to the disk.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/cloud/CloudFiles.h"
#include "app/cloud/FileWatcherInotify.h"
#include "platform/Process.h"
#include "tests/app/cloud/CloudTestSupport.h"

namespace {

using CloudTest::MakeFolders;
using TestSupport::WriteFile;
using Event = std::pair<int, std::string>;  // action, name relative to the watched folder

class Recorder : public FW::FileWatchListener {
public:
    void OnFileAction(FW::WatchID id, const CString& dir, const CString& name, int action) override {
        lastId = id;
        lastDir = dir;
        events.push_back({action, name});
    }
    void OnRescan(FW::WatchID, const CString&) override { ++rescans; }
    bool Has(int action, const std::string& name) const {
        return std::find(events.begin(), events.end(), Event{action, name}) != events.end();
    }
    bool Mentions(const std::string& part) const {
        for (const auto& e : events)
            if (e.second.find(part) != std::string::npos) return true;
        return false;
    }

    std::vector<Event> events;
    int rescans = 0;
    FW::WatchID lastId = 0;
    std::string lastDir;
};

void Touch(const std::string& path, const std::string& data = "") { WriteFile(path, data); }
// An ASSERT macro returns from the function it stands in, so a failure here marks the test as
// failed but lets the caller go on.
void Append(const std::string& path) {
    FILE* f = fopen(path.c_str(), "a");
    ASSERT_TRUE(f);
    fputs("more", f);
    fclose(f);
}
void Rename(const std::string& a, const std::string& b) { ASSERT_EQ(rename(a.c_str(), b.c_str()), 0); }
void Sh(const std::string& cmd) { ASSERT_EQ(Tresora::Platform::RunProcess({"sh", "-c", cmd}), 0); }

// inotifywait -r -m on a folder: started and ready, then read up to a sentinel file.
class InotifyWait {
public:
    // Puts output and error output of the program on one pipe, because it reports "Watches
    // established." on the error output. Waiting for that text matters: changes made before it
    // could be missing from the events to compare with. If the program cannot be started, ready
    // stays false.
    explicit InotifyWait(const std::string& dir) : root(dir) {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        pid = fork();
        if (pid == 0) {
            // Both pipe ends are close-on-exec, but a copy made by dup2 is not, so the program
            // gets the pipe as descriptors 1 and 2 only.
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            execlp("inotifywait", "inotifywait", "-r", "-m", "--format", "%e|%w%f", "-e",
                   "create,delete,modify,moved_from,moved_to", dir.c_str(), (char*)nullptr);
            _exit(127);
        }
        // If the parent kept its write end open, read would not see the end of the output after
        // the child exits.
        close(fds[1]);
        out = fds[0];
        ready = ReadUntil("Watches established.");
    }
    ~InotifyWait() {
        // A failed fork leaves -1 here, and kill with -1 would signal every process the user may
        // signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        close(out);
    }
    // Creates the sentinel and returns the events up to it, in the watcher's codes.
    std::vector<Event> EventsUntilSentinel() {
        // The kernel queues events in order, so everything the test did before has been printed
        // once the sentinel's line shows up. On a timeout or the end of the output the list is
        // empty.
        Touch(root + "/zz-sentinel");
        std::vector<Event> events;
        if (!ReadUntil("zz-sentinel")) return events;
        for (const std::string& line : lines) {
            size_t bar = line.find('|');
            if (bar == std::string::npos) continue;
            std::string kind = line.substr(0, bar), path = line.substr(bar + 1);
            if (path.rfind(root + "/", 0) != 0) continue;
            std::string name = path.substr(root.size() + 1);
            if (name == "zz-sentinel") continue;
            // Only the start of the kind is compared, since folders add a suffix: with the root
            // /tmp/w, the line CREATE,ISDIR|/tmp/w/a gives {1, "a"}. A move counts as 2 for the
            // old name and 1 for the new; 4 is a write.
            int action = kind.rfind("CREATE", 0) == 0 || kind.rfind("MOVED_TO", 0) == 0 ? 1
                         : kind.rfind("DELETE", 0) == 0 || kind.rfind("MOVED_FROM", 0) == 0 ? 2
                         : kind.rfind("MODIFY", 0) == 0 ? 4 : 0;
            if (action) events.push_back({action, name});
        }
        return events;
    }
    bool ready = false;

private:
    // Consumes whole lines up to and including the one with the marker. Earlier lines are kept for
    // EventsUntilSentinel, and bytes after the marker line wait in buffer for the next call.
    // Returns false after 20 seconds of silence, on an error or at the end of the output.
    bool ReadUntil(const std::string& marker) {
        for (;;) {
            size_t nl;
            while ((nl = buffer.find('\n')) != std::string::npos) {
                std::string line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                if (line.find(marker) != std::string::npos) return true;
                lines.push_back(line);
            }
            struct pollfd p = {out, POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0) return false;  // a guard against a hang, not a timing
            char buf[4096];
            ssize_t n = read(out, buf, sizeof buf);
            if (n <= 0) return false;
            buffer.append(buf, size_t(n));
        }
    }

    std::string root;
    pid_t pid = -1;
    int out = -1;
    std::string buffer;
    std::vector<std::string> lines;
};

class Watcher : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders lie in one temporary folder, hence on the same file system, which rename
        // needs to move entries between them.
        root = tmp / "w";
        outside = tmp / "outside";
        MakeFolders(root);
        MakeFolders(outside);
    }
    FW::WatchID Watch(const std::string& dir = "") {
        return watcher.WatchDirectory(dir.empty() ? root : dir, rec);
    }
    std::string W(const std::string& rel) const { return root + "/" + rel; }
    // Delivers what is pending and hands over the events since the last call. The sentinel is
    // dropped because it is written into the folder this watcher observes too. The rescans counter
    // is not reset, so tests compare running totals.
    std::vector<Event> Ours() {
        watcher.Update();
        std::vector<Event> e;
        for (const auto& x : rec->events)
            if (x.second != "zz-sentinel") e.push_back(x);
        rec->events.clear();
        return e;
    }

    TestSupport::TempDir tmp;
    std::string root, outside;
    FW::FileWatcherInotify watcher;
    std::shared_ptr<Recorder> rec = std::make_shared<Recorder>();
};

bool Contains(const std::vector<Event>& events, int action, const std::string& name) {
    return std::find(events.begin(), events.end(), Event{action, name}) != events.end();
}

TEST_F(Watcher, FileChangesMatchInotifywait) {
    MakeFolders(W("a/b"));
    // Close to the 255 bytes that common Linux file systems allow for a name, so event records get
    // near their largest size.
    const std::string longName(250, 'n');
    MakeFolders(W("a/b/" + longName));
    // Both watchers have to be in place before the first change, or the two lists could differ.
    InotifyWait oracle(root);
    ASSERT_TRUE(oracle.ready);
    FW::WatchID id = Watch();

    Touch(W("a/b/f"), "data");     // create, write
    Rename(W("a/b/f"), W("a/g"));  // 2 then 1
    Append(W("a/g"));              // 4
    Touch(W("a/b/" + longName + "/" + longName), "x");
    unlink(W("a/g").c_str());
    EXPECT_TRUE(rec->events.empty()) << "no call before Update";

    const std::vector<Event> expected = oracle.EventsUntilSentinel();
    const std::vector<Event> ours = Ours();
    EXPECT_EQ(ours, expected);
    EXPECT_TRUE(Contains(ours, 1, "a/b/f"));
    auto from = std::find(ours.begin(), ours.end(), Event{2, "a/b/f"});
    ASSERT_NE(from, ours.end());
    EXPECT_EQ(*(from + 1), (Event{1, "a/g"}));
    EXPECT_TRUE(Contains(ours, 4, "a/g"));
    EXPECT_TRUE(Contains(ours, 2, "a/g"));
    EXPECT_TRUE(Contains(ours, 1, "a/b/" + longName + "/" + longName));
    EXPECT_EQ(rec->lastId, id);
    EXPECT_EQ(rec->lastDir, root);
    EXPECT_EQ(rec->rescans, 0);
}

TEST_F(Watcher, FolderRenamesKeepWatchesLikeInotifywait) {
    MakeFolders(W("a/b/c"));
    InotifyWait oracle(root);
    ASSERT_TRUE(oracle.ready);
    Watch();
    // The kernel's watch stays on a folder when it is renamed, so the watcher itself must correct
    // the names it keeps for that folder and those below. All four changes wait for one Update,
    // yet h must be reported under a, the name in force when it was created.
    Rename(W("a/b"), W("a/renamed"));
    Touch(W("a/renamed/c/h"));
    Rename(W("a"), W("top"));
    Touch(W("top/renamed/i"));
    const std::vector<Event> ours = Ours();
    EXPECT_EQ(ours, oracle.EventsUntilSentinel());
    EXPECT_TRUE(Contains(ours, 1, "a/renamed/c/h"));
    EXPECT_TRUE(Contains(ours, 1, "top/renamed/i"));
}

TEST_F(Watcher, NewFoldersMovedInAndOut) {
    Watch();
    // A whole tree made at once: every entry in it is reported and watched.
    Sh("mkdir -p '" + W("n1/n2/n3") + "' && echo x > '" + W("n1/n2/f") + "'");
    // The tree was complete before this Update could add a watch on n1, so the names below n1 have
    // to come from listing the new folder.
    std::vector<Event> e = Ours();
    for (const char* name : {"n1", "n1/n2", "n1/n2/n3", "n1/n2/f"})
        EXPECT_TRUE(Contains(e, 1, name)) << name;
    Touch(W("n1/n2/n3/later"));
    EXPECT_TRUE(Contains(Ours(), 1, "n1/n2/n3/later"));

    // Moved in from outside, with content: reported entry by entry and watched.
    MakeFolders(outside + "/x/y");
    Touch(outside + "/x/y/file");
    Rename(outside + "/x", W("x"));
    e = Ours();
    for (const char* name : {"x", "x/y", "x/y/file"}) EXPECT_TRUE(Contains(e, 1, name)) << name;
    Touch(W("x/y/new"));
    EXPECT_TRUE(Contains(Ours(), 1, "x/y/new"));

    // Renamed inside: old name deleted, new added, the folders below keep their watches.
    Rename(W("x"), W("x2"));
    Touch(W("x2/y/q"));
    e = Ours();
    // The exact list shows that the content is not reported again, unlike for a folder that comes
    // from outside.
    EXPECT_EQ(e, (std::vector<Event>{{2, "x"}, {1, "x2"}, {1, "x2/y/q"}}));

    // Moved out: its changes are no longer reported, the rest still is.
    Rename(W("x2"), outside + "/x3");
    // The folder still carries its watches until the next Update handles the move, so this change
    // may be queued and must be dropped.
    Touch(outside + "/x3/y/before");
    EXPECT_EQ(Ours(), (std::vector<Event>{{2, "x2"}}));
    Touch(outside + "/x3/y/r");
    Touch(W("still"));
    EXPECT_EQ(Ours(), (std::vector<Event>{{1, "still"}}));
    EXPECT_EQ(rec->rescans, 0);
}

TEST_F(Watcher, LinksAreNotFollowed) {
    MakeFolders(W("sub"));
    MakeFolders(outside + "/target");
    ASSERT_EQ(symlink(root.c_str(), W("loop").c_str()), 0);
    ASSERT_EQ(symlink("..", W("sub/up").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/target").c_str(), W("sub/out").c_str()), 0);
    Watch();
    EXPECT_EQ(watcher.FolderWatchCount(), 2u);  // the folder and sub, nothing through a link
    Touch(W("sub/f"));
    Touch(outside + "/target/g");
    // A folder moved in that holds a link to its parent.
    MakeFolders(outside + "/m");
    ASSERT_EQ(symlink("..", (outside + "/m/back").c_str()), 0);
    Rename(outside + "/m", W("m"));
    const std::vector<Event> e = Ours();
    // The link inside m is reported as an entry, but the watch count grows by one only, for m
    // itself.
    EXPECT_EQ(e, (std::vector<Event>{{1, "sub/f"}, {1, "m"}, {1, "m/back"}}));
    EXPECT_EQ(watcher.FolderWatchCount(), 3u);
}

TEST_F(Watcher, UnwatchIsSilentAndIdsAdvanceOnFailure) {
    const FW::WatchID first = Watch();
    try {
        watcher.WatchDirectory(root + "/missing", rec);
        ADD_FAILURE() << "a missing folder was watched";
    } catch (const FW::FileNotFoundException& e) {
        EXPECT_EQ(std::string(e.what()), "File not found (" + root + "/missing)");
    }
    Touch(W("file"), "x");
    MakeFolders(tmp / "second");
    const FW::WatchID second = Watch(tmp / "second");
    // The failed call used up an id as well, hence two steps on from the first.
    EXPECT_EQ(second, first + 2);

    watcher.UnwatchDirectory(root + "/");  // another text: nothing closed
    watcher.UnwatchById(999);
    watcher.UnwatchDirectory(root);
    Touch(W("more"));
    Touch(tmp / "second/s");
    // The change to file was still pending when root was unwatched, and it is not delivered
    // afterwards either.
    EXPECT_EQ(Ours(), (std::vector<Event>{{1, "s"}}));
    {
        // Uses the same recorder, so a call made by its destructor would show up in the final
        // check for no events.
        FW::FileWatcherInotify other;
        other.WatchDirectory(root, rec);
        other.WatchDirectory(tmp / "second", rec);
        Touch(W("during"));
    }  // destroyed with open watches: no call
    watcher.UnwatchById(second);
    Touch(tmp / "second/t");
    EXPECT_TRUE(Ours().empty());
    EXPECT_EQ(rec->rescans, 0);
}

int QueueLimit() {
    CString text;
    if (!Tresora::Cloud::ReadSmallFile("/proc/sys/fs/inotify/max_queued_events", 64, text))
        return 16384;
    return atoi(text.c_str());
}

TEST_F(Watcher, OverflowAsksForRescanAndTheWatchGoesOn) {
    const int limit = QueueLimit();
    ASSERT_LT(limit, 200000) << "queue limit too large for this test";
    MakeFolders(W("d"));
    Watch();
    // One file more than the queue can hold, each with at least one event, and no Update in
    // between to drain it.
    for (int i = 0; i <= limit; ++i) {
        int fd = open(W("d/f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    // The returned events are ignored, as the test does not depend on which of them got through
    // before the overflow.
    Ours();
    EXPECT_GE(rec->rescans, 1);
    const int rescans = rec->rescans;
    Touch(W("d/after"));
    MakeFolders(W("d/newdir"));
    Touch(W("d/newdir/inside"));
    const std::vector<Event> e = Ours();
    EXPECT_TRUE(Contains(e, 1, "d/after"));
    EXPECT_TRUE(Contains(e, 1, "d/newdir/inside") || Contains(e, 1, "d/newdir"));
    EXPECT_EQ(rec->rescans, rescans);
}

TEST_F(Watcher, WatchedFolderDeletedOrMovedAsksForRescan) {
    Watch();
    Rename(root, tmp / "moved");
    Ours();
    EXPECT_EQ(rec->rescans, 1);
    // The Update above has noticed the move, so this folder is no longer watched although it still
    // exists under another name.
    Touch(tmp / "moved/ignored");
    EXPECT_TRUE(Ours().empty());
    Rename(tmp / "moved", root);  // back again: watched afresh
    Ours();
    EXPECT_EQ(rec->rescans, 2);
    Touch(W("back"));
    EXPECT_EQ(Ours(), (std::vector<Event>{{1, "back"}}));
    std::filesystem::remove_all(root);
    Ours();
    EXPECT_EQ(rec->rescans, 3);
}

// Failures the system gives only at its limits, injected.
struct Injected {
    // A zero errno passes the call on to the real one. The settings are static because the two
    // replacements are static functions without an object to read them from.
    static inline int initErrno = 0;
    static inline std::string failPart;
    static inline int addErrno = 0;
    static int Init(int flags) {
        if (initErrno) {
            errno = initErrno;
            return -1;
        }
        return FW::FileWatcherInotify::DefaultSystemCalls().init(flags);
    }
    // With failPart empty every path fails, otherwise only paths that contain it, which lets the
    // root succeed and one sub-folder fail.
    static int Add(int fd, const char* path, uint32_t mask) {
        if (addErrno && (failPart.empty() || std::string(path).find(failPart) != std::string::npos)) {
            errno = addErrno;
            return -1;
        }
        return FW::FileWatcherInotify::DefaultSystemCalls().addWatch(fd, path, mask);
    }
};

class WatcherLimits : public Watcher {
protected:
    void SetUp() override {
        Watcher::SetUp();
        // The replacement is not tied to one watcher object, so the former calls are kept and put
        // back after each test.
        previous = FW::FileWatcherInotify::SetSystemCallsForTesting({Injected::Init, Injected::Add});
    }
    void TearDown() override {
        FW::FileWatcherInotify::SetSystemCallsForTesting(previous);
        Injected::initErrno = Injected::addErrno = 0;
        Injected::failPart.clear();
    }
    std::string StartFailure() {
        try {
            Watch();
        } catch (const FW::FileNotFoundException& e) {
            return std::string("not found: ") + e.what();
        } catch (const FW::Exception& e) {
            return e.what();
        }
        return "started";
    }
    FW::FileWatcherInotify::SystemCalls previous;
};

TEST_F(WatcherLimits, LimitsAtStartAreNamed) {
    CString watches, instances;
    Tresora::Cloud::ReadSmallFile("/proc/sys/fs/inotify/max_user_watches", 64, watches);
    Tresora::Cloud::ReadSmallFile("/proc/sys/fs/inotify/max_user_instances", 64, instances);
    // Drops the line feed that ends a value in /proc, so that the bare number can be found in the
    // message.
    watches.pop_back();
    instances.pop_back();
    MakeFolders(W("sub"));
    Injected::addErrno = ENOSPC;
    Injected::failPart = "/sub";
    std::string text = StartFailure();
    EXPECT_EQ(text.rfind(FW::kWatcherStartFailedText, 0), 0u) << text;
    EXPECT_NE(text.find("fs.inotify.max_user_watches (" + watches + ")"), std::string::npos) << text;
    // Cleared so that the second start can fail only in the init call.
    Injected::addErrno = 0;
    Injected::initErrno = EMFILE;
    text = StartFailure();
    EXPECT_NE(text.find("fs.inotify.max_user_instances (" + instances + ")"), std::string::npos)
        << text;
}

TEST_F(WatcherLimits, LaterSubFolderFailures) {
    Watch();
    Injected::addErrno = ENOSPC;
    Injected::failPart = "/full";
    MakeFolders(W("full"));
    // Changes inside full cannot be seen without a watch, so the listener is told to rescan.
    Ours();
    EXPECT_EQ(rec->rescans, 1);
    Injected::addErrno = EACCES;
    Injected::failPart = "/secret";
    MakeFolders(W("secret"));
    Touch(W("secret2"));
    // The new folder is still reported through the watch on its parent; only what happens inside
    // it stays unseen, as the next list shows.
    EXPECT_EQ(Ours(), (std::vector<Event>{{1, "secret"}, {1, "secret2"}}));
    EXPECT_EQ(rec->rescans, 1);  // a folder that may not be read is skipped quietly
    Touch(W("secret/inside"));
    Touch(W("still"));
    EXPECT_EQ(Ours(), (std::vector<Event>{{1, "still"}}));
}

}  // namespace
