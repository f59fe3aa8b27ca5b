#include "app/operations/GioEditLauncher.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "platform/GLibHandles.h"
#include "platform/PathParts.h"
#include "platform/Process.h"
#include "platform/ProcessHolders.h"
#include "platform/ProcessTable.h"
#include "core/batch/SessionEnd.h"
#include "platform/UniqueFd.h"

namespace Tresora::Operations {
namespace {
using Platform::FileNameOf;
using Platform::FolderOf;

bool MatchesAny(const char* name, std::initializer_list<const char*> patterns) {
    for (const char* p : patterns)
        if (::fnmatch(p, name, FNM_PERIOD) == 0) return true;
    return false;
}

std::vector<CString> NamesBeside(const CString& document) {
    std::vector<CString> out;
    CString leaf = FileNameOf(document);
    if (const Platform::UniqueDir d{::opendir(FolderOf(document).c_str())}) {
        while (dirent* e = ::readdir(d.get())) {
            CString n = e->d_name;
            if (n != "." && n != ".." && n != leaf) out.push_back(n);
        }
    }
    return out;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void OnLaunched(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<pid_t*>(data) = pid; }

using AppInfoPtr = Platform::GObjectPtr<GAppInfo>;
using Platform::GCharPtr;
using ErrorPtr = Platform::GErrorPtr;

// The followed processes, each held by a pidfd: it names that process and no other, and
// becomes readable when it ends.
class PidFds {
public:
    // Opens a pidfd for pid once; false when pid is gone already.
    bool Hold(pid_t pid) {
        auto it = m_fds.find(pid);
        if (it != m_fds.end()) return bool(it->second);
        Platform::UniqueFd& fd = m_fds[pid];
        fd.Reset(int(::syscall(SYS_pidfd_open, pid, 0)));
        return bool(fd);
    }
    // Whether the process held for pid has ended (or could not be held). A pid that is not
    // held is not known to have ended.
    bool Ended(pid_t pid) {
        auto it = m_fds.find(pid);
        if (it == m_fds.end()) return false;
        if (!it->second) return true;
        pollfd p{it->second.Get(), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0) return false;
        return true;
    }
    // Lets go of an ended process: its pidfd would wake every wait from now on.
    void Drop(pid_t pid) {
        auto it = m_fds.find(pid);
        if (it != m_fds.end()) it->second.Reset();
    }
    // Lets go of every ended process, those that no look saw end as well: a descendant reaped
    // by its own parent between two looks is gone from the table before it is looked at.
    void DropEnded() {
        for (auto& [pid, fd] : m_fds)
            if (fd && Ended(pid)) fd.Reset();
    }
    std::vector<int> Live() const {
        std::vector<int> out;
        for (const auto& [pid, fd] : m_fds)
            if (fd) out.push_back(fd.Get());
        return out;
    }

private:
    std::map<pid_t, Platform::UniqueFd> m_fds;  // none held: it could not be
};

void PollFor(const std::vector<int>& fds, int64_t ms) {
    std::vector<pollfd> polls;
    for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
    int rc;
    do rc = ::poll(polls.data(), polls.size(), ms < 0 ? -1 : int(ms));
    while (rc < 0 && errno == EINTR && !Tresora::Batch::SessionEndRequested());
}

// Adds to tracked every process of the table whose parent is tracked, and (adopt) every child
// of this process that is not in before: a descendant handed to this process when its parent
// ended.
void TrackDescendants(const std::vector<Tresora::Platform::ProcessEntry>& table,
                      std::set<pid_t>& tracked, const std::set<pid_t>* adoptUnless) {
    const pid_t self = ::getpid();
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& e : table)
            if (!tracked.count(e.pid) &&
                (tracked.count(e.parent) ||
                 (adoptUnless && e.parent == self && !adoptUnless->count(e.pid)))) {
                tracked.insert(e.pid);
                grew = true;
            }
    }
}

// How a command line names the work folder: by its path, or by the path part of its URI.
std::vector<CString> NamesOfFolder(const CString& folder) {
    std::vector<CString> out{folder};
    GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
    constexpr std::string_view scheme = "file://";
    if (uri && std::string_view(uri.get()).starts_with(scheme) && uri.get() + scheme.size() != folder)
        out.emplace_back(uri.get() + scheme.size());
    return out;
}

// Whether one of names appears on pid's command line: the process was given the document.
bool GivenTheDocument(pid_t pid, const std::vector<CString>& names) {
    return std::any_of(names.begin(), names.end(), [pid](const CString& name) {
        return Tresora::Platform::CommandLineHolds(pid, name);
    });
}

// Processes of ended waits that still run: followed, with their descendants, until they end,
// and reaped when they end as children of this process. Nothing else is ever reaped here.
// Never destroyed: the follower may still run while the program exits.
struct Leftovers {
    std::mutex mutex;
    std::set<pid_t> pids;
    bool following = false;
};
Leftovers& TheLeftovers() {
    static Leftovers* leftovers = new Leftovers;
    return *leftovers;
}

void FollowLeftovers() {
    Leftovers& l = TheLeftovers();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(l.mutex);
        const pid_t self = ::getpid();
        auto table = Tresora::Platform::ReadProcessTable();
        TrackDescendants(table, l.pids, nullptr);
        std::set<pid_t> still;
        for (const auto& e : table) {
            if (!l.pids.count(e.pid)) continue;
            if (e.zombie && e.parent == self && ::waitpid(e.pid, nullptr, WNOHANG) == e.pid)
                continue;
            still.insert(e.pid);
        }
        l.pids.swap(still);
        if (l.pids.empty()) {
            l.following = false;
            return;
        }
    }
}

void HandOverLeftovers(const std::set<pid_t>& pids) {
    if (pids.empty()) return;
    Leftovers& l = TheLeftovers();
    std::lock_guard<std::mutex> lock(l.mutex);
    l.pids.insert(pids.begin(), pids.end());
    if (l.following) return;
    try {
        std::thread(FollowLeftovers).detach();
        l.following = true;
    } catch (const std::system_error&) {
        // No thread: they stay until this process ends, as before.
    }
}

}  // namespace

std::vector<ProgramEntry> GioEditLauncher::ProgramsForType(const CString& contentType) {
    std::vector<ProgramEntry> out;
    std::set<CString> seen;
    const Platform::GObjectListPtr all(g_app_info_get_all_for_type(contentType.c_str()));
    for (GList* l = all.get(); l; l = l->next) {
        GAppInfo* app = G_APP_INFO(l->data);
        const char* id = g_app_info_get_id(app);
        if (!id || !g_app_info_should_show(app) || !seen.insert(id).second) continue;
        const char* name = g_app_info_get_name(app);
        out.push_back({id, name ? name : id});
    }
    std::stable_sort(out.begin(), out.end(), [](const ProgramEntry& a, const ProgramEntry& b) {
        return g_utf8_collate(a.name.c_str(), b.name.c_str()) < 0;
    });
    return out;
}

CString GioEditLauncher::ContentTypeOf(const CString& path) {
    unsigned char buf[4096];
    size_t got = 0;
    if (const Platform::UniqueFd fd{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)}) {
        ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        got = n > 0 ? size_t(n) : 0;
    }
    GCharPtr type(g_content_type_guess(FileNameOf(path).c_str(), got ? buf : nullptr, got, nullptr));
    return type ? CString(type.get()) : CString("application/octet-stream");
}

bool GioEditLauncher::IsHeld(const CString& document) {
    struct stat st {};
    if (::lstat(document.c_str(), &st) != 0) return true;  // missing mid-save
    for (const CString& n : NamesBeside(document))
        if (MatchesAny(n.c_str(), {".~lock.*#", ".*.sw?", ".#*", "#*#"})) return true;
    return Tresora::Platform::FolderInUseByOthers(FolderOf(document));
}

bool GioEditLauncher::OnlyBackupsBeside(const CString& document) {
    for (const CString& n : NamesBeside(document))
        if (::fnmatch("*.tmp", n.c_str(), 0) != 0 && ::fnmatch("*.bak", n.c_str(), 0) != 0 &&
            ::fnmatch("~*.*", n.c_str(), 0) != 0 && ::fnmatch("*~", n.c_str(), 0) != 0)
            return false;
    return true;
}

pid_t GioEditLauncher::Launch(const CString& path, const CString& name, bool& launched) {
    launched = false;
    pid_t pid = -1;
    CString type = ContentTypeOf(path);
    AppInfoPtr app(g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (!app && chooseProgram) {
        ProgramChoice choice = chooseProgram(type);
        if (choice.Empty()) return -1;  // the user chose nothing: nothing is started
        if (!choice.desktopId.empty()) {
            app.reset(G_APP_INFO(g_desktop_app_info_new(choice.desktopId.c_str())));
        } else {
            // The document is added as the program's one argument ("%f").
            GCharPtr quoted(g_shell_quote(choice.program.c_str()));
            app.reset(g_app_info_create_from_commandline(quoted.get(), nullptr,
                                                         G_APP_INFO_CREATE_NONE, nullptr));
        }
    }
    if (app && G_IS_DESKTOP_APP_INFO(app.get())) {
        GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
        Platform::GListPtr uris(g_list_append(nullptr, uri.get()));
        const Platform::UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        GError* raw = nullptr;
        launched = g_desktop_app_info_launch_uris_as_manager_with_fds(
            G_DESKTOP_APP_INFO(app.get()), uris.get(), nullptr,
            GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr, nullptr,
            OnLaunched, &pid, devNull.Get(), -1, -1, &raw);
        ErrorPtr error(raw);
    }
    if (launched) return pid;
    // No program, or it would not start: the desktop's own opener, followed as well.
    Tresora::Platform::CProcess opener;
    if (opener.Start({"xdg-open", path})) {
        launched = true;
        pid = opener.Pid();
        opener.Detach();
        return -pid;  // reaped by the process helper, not by the follower
    }
    (void)name;
    return -1;
}

void GioEditLauncher::LaunchAndWait(const CString& path, const CString& name) {
    static bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)subreaper;
    // Taken before the launch: a program may hand a child over before Follow first looks.
    std::set<pid_t> before;
    for (const auto& e : Tresora::Platform::ReadProcessTable())
        if (e.parent == ::getpid()) before.insert(e.pid);
    bool launched = false;
    pid_t pid = Launch(path, name, launched);
    m_childrenBefore = &before;
    Follow(pid, path);
    m_childrenBefore = nullptr;
}

void GioEditLauncher::Follow(pid_t root, const CString& document) {
    // A negative root is followed but reaped elsewhere.
    bool reapRoot = root > 0;
    pid_t rootPid = root < 0 && root != -1 ? -root : root;
    const pid_t self = ::getpid();
    std::set<pid_t> before;  // children this process had before the launch
    if (m_childrenBefore)
        before = *m_childrenBefore;
    else
        for (const auto& e : Tresora::Platform::ReadProcessTable())
            if (e.parent == self && e.pid != rootPid) before.insert(e.pid);

    Tresora::Platform::FolderWatch watch;
    watch.Start(FolderOf(document));
    std::set<pid_t> tracked;
    if (rootPid > 0) tracked.insert(rootPid);
    std::set<pid_t> running = tracked;  // tracked and not reaped at the last look
    PidFds pidfds;
    if (rootPid > 0) pidfds.Hold(rootPid);
    int64_t start = NowMs();
    EditDoneDetector detector(rootPid > 0, start, timings);
    bool manualTold = false;
    int64_t timeout = timings.poll;
    int64_t lastChange = start;
    bool wasHeld = false, wasAlive = rootPid > 0;
    const std::vector<CString> folderNames = NamesOfFolder(FolderOf(document));
    while (!Tresora::Batch::SessionEndRequested()) {
        std::vector<int> fds = pidfds.Live();
        if (watch.Descriptor() >= 0) fds.push_back(watch.Descriptor());
        // A signal may reach another thread and leave the wait's poll asleep.
        if (int end = Tresora::Batch::SessionEndDescriptor(); end >= 0) fds.push_back(end);
        if (wait)
            wait(fds, timeout);
        else
            PollFor(fds, timeout);
        // Processes first, then events: events read now may belong to processes seen ending.
        // /proc is read one process at a time, so a look can miss a child forked while it
        // ran; before calling them all ended, a second look must agree.
        bool alive = false;
        for (int look = 0; look < 2 && !alive; ++look) {
            if (look == 1 && tracked.empty()) break;
            auto table = Tresora::Platform::ReadProcessTable();
            TrackDescendants(table, tracked, &before);
            running.clear();
            for (const auto& e : table) {
                if (!tracked.count(e.pid)) continue;
                bool ours = e.parent == self && (e.pid != rootPid || reapRoot);
                // Held from its first sight on: a followed process that ended is never
                // confused with a new one that got its number.
                if (!e.zombie) pidfds.Hold(e.pid);
                bool ended = e.zombie || pidfds.Ended(e.pid);
                if (ended) pidfds.Drop(e.pid);
                if (e.zombie && ours && ::waitpid(e.pid, nullptr, WNOHANG) == e.pid) continue;
                if (ended && !e.zombie) {
                    tracked.erase(e.pid);  // its number is another process's now
                    continue;
                }
                running.insert(e.pid);
                // The program started works on the document while it runs, and so does a
                // descendant that was given it. One that was not (a bus daemon, a viewer of
                // something else, a sleeping shell) is a helper left behind: followed and
                // reaped, not waited for, unless it holds the document.
                if (!e.zombie && (e.pid == rootPid || GivenTheDocument(e.pid, folderNames)))
                    alive = true;
            }
            pidfds.DropEnded();
        }
        DoneObservation o;
        o.trackedAlive = alive;
        // A document missing mid-save is held until the program puts it back; once nothing
        // followed runs that could, it was deleted or moved away, and is waited for no longer.
        struct stat st {};
        const bool gone = rootPid > 0 && !alive && ::lstat(document.c_str(), &st) != 0;
        o.held = !gone && IsHeld(document);
        o.onlyBackupsBeside = OnlyBackupsBeside(document);
        // Read after the probes, which list the folder: that listing (an event of the folder
        // itself, not counted) must not wake the next wait.
        watch.Drain(FileNameOf(document), o.opened, o.activity);
        auto state = detector.Observe(NowMs(), o);
        if (state == EditDoneDetector::State::Manual && !manualTold) {
            manualTold = true;
            if (onManual) onManual();
        }
        if (state == EditDoneDetector::State::Done) break;
        if (finishRequested && finishRequested(detector.HeldNow())) break;
        // The next wait: bounded while a clock of the detector runs (the start, the quiet
        // after a change, the time after the last process ended) or a user's wish is polled
        // without a window; otherwise until a process ends or the work folder changes.
        const int64_t now = NowMs();
        if (o.opened || o.activity || o.held != wasHeld || alive != wasAlive) lastChange = now;
        wasHeld = o.held, wasAlive = alive;
        const bool clocks = now - start < timings.startGrace + timings.quiet ||
                            now - lastChange < timings.quiet + timings.poll ||
                            (!alive && state == EditDoneDetector::State::Waiting) ||
                            (finishRequested && !wait);
        timeout = clocks ? timings.poll : -1;
    }
    // What still runs is no longer waited for, but is still reaped when it ends.
    if (!reapRoot) running.erase(rootPid);
    HandOverLeftovers(running);
}

}  // namespace Tresora::Operations
